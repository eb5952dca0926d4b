#include "sound/container/core/ItemTree.h"

#include "sound/container/core/Item.h"
#include "sound/container/core/ItemHeader.h"
#include "sound/container/core/ItemHeaderWriter.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/StreamAccess.h"
#include "sound/container/core/WriteContext.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {

// The smallest record: header, base frame and an empty child list.
constexpr uint64_t kMinRecordSize = ItemHeader::kSize + Item::kBaseFrameSize + 8;

// Restores a context's depth and current header however a read ends.
class DepthScope {
public:
    DepthScope(ReadContext& context, const ItemHeader* header)
        : m_context(context), m_savedHeader(context.currentHeader)
    {
        ++m_context.depth;
        m_context.currentHeader = header;
    }
    ~DepthScope()
    {
        --m_context.depth;
        m_context.currentHeader = m_savedHeader;
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    ReadContext& m_context;
    const ItemHeader* m_savedHeader;
};

// The lengths of a record and of its outermost frame must lie within the record and the
// stream; a damaged length would otherwise send the reader anywhere. The stream stands just
// after the frame's length field.
bool lengthsFit(GP::Stream& stream, uint64_t recordStart, uint64_t recordLength, uint64_t frameStart,
                uint64_t frameLength)
{
    uint64_t recordEnd = 0;
    if (recordLength < kMinRecordSize || frameLength < Item::kBaseFrameSize
        || __builtin_add_overflow(recordStart, recordLength, &recordEnd))
        return false;
    if (frameLength > recordEnd - frameStart - 8) // the child list follows the frame
        return false;
    const int64_t remaining = streamRemaining(stream);
    return remaining < 0 || uint64_t(remaining) >= recordEnd - (frameStart + 8);
}

Status readRecord(Item& item, GP::Stream& stream, ReadContext& context)
{
    const int64_t start = streamPosition(stream);
    ItemHeader header;
    header.read(stream);
    if (!header.valid)
        return Status::kNotAnItem;
    item.setId(header.id);
    if (context.depth >= kMaxNestingDepth)
        return Status::kTooDeep;
    DepthScope scope(context, &header);

    const int64_t frameStart = streamPosition(stream);
    const uint64_t frameLength = stream.readUInt64();
    if (start < 0 || frameStart < 0 || !streamGood(stream)
        || !lengthsFit(stream, uint64_t(start), header.recordLength, uint64_t(frameStart), frameLength))
        return Status::kBadLength;
    const uint64_t frameEnd = uint64_t(frameStart) + frameLength;
    const uint64_t recordEnd = uint64_t(start) + header.recordLength;

    if (context.skipsPayload(item)) {
        // Step over the whole frame chain and note where it was, for a later load.
        stream.readUInt32();
        stream.readUInt32();
        stream.readUInt32();
        if (!seekStream(stream, frameEnd))
            return Status::kBadLength;
        item.setPayloadNotLoaded(true);
        if (DeferredItemMap* map = context.deferredItems()) {
            DeferredItem entry;
            entry.position = uint64_t(frameStart);
            entry.skippedLength = frameLength - kFrameHeaderSize;
            entry.header = header;
            entry.depth = context.depth;
            (*map)[&item] = entry;
        }
    } else {
        if (!seekStream(stream, uint64_t(frameStart)))
            return Status::kBadLength;
        const Status status = item.read(stream, context);
        if (!status.isSuccess())
            return status;
        const Status placed = finishFrame(stream, frameEnd);
        if (!placed.isSuccess())
            return placed;
    }

    if (context.depth < context.depthLimit)
        return readItemChildren(item, stream, context);
    if (!seekStream(stream, recordEnd))
        return Status::kBadLength;
    return Status::kPartial;
}

} // namespace

Status finishFrame(GP::Stream& stream, uint64_t frameEnd)
{
    const int64_t position = streamPosition(stream);
    if (position < 0 || uint64_t(position) > frameEnd)
        return Status::kBadLength;
    if (uint64_t(position) < frameEnd && !seekStream(stream, frameEnd))
        return Status::kBadLength;
    return Status::kSuccess;
}

Status writeItemTree(Item& item, GP::Stream& stream, WriteContext& context)
{
    item.beginWrite(stream, context);
    Status status = Status::kSuccess;
    {
        ItemHeaderWriter header(stream, item.id());
        ++context.depth;
        if (context.depth > kMaxNestingDepth) {
            // Readers refuse such a file, so it is not written either.
            status = Status::kTooDeep;
        } else if (!item.isPayloadLoaded()) {
            status = Status::kNotLoaded;
        } else {
            status = item.write(stream, context);
            if (status.isSuccess())
                status = writeItemChildren(item, stream, context);
        }
        --context.depth;
        header.finish();
    }
    item.endWrite(stream, context);
    return status;
}

Status readItemTree(Item& item, GP::Stream& stream, ReadContext& context)
{
    item.beginRead(stream, context);
    const Status status = readRecord(item, stream, context);
    item.endRead(stream, context);
    return status;
}

Status writeItemChildren(Item& item, GP::Stream& stream, WriteContext& context)
{
    item.beginWriteChildren(stream, context);
    const Status status = item.children().writeChildren(stream, context);
    item.endWriteChildren(stream, context);
    return status;
}

Status readItemChildren(Item& item, GP::Stream& stream, ReadContext& context)
{
    item.beginReadChildren(stream, context);
    const Status status = item.children().readChildren(item, stream, context);
    if (!status.isSuccess())
        item.children().clear();
    item.endReadChildren(stream, context);
    return status;
}

ItemFrameList peekItemFrames(GP::Stream& stream)
{
    ItemFrameList frames;
    const int64_t start = streamPosition(stream);
    if (start < 0)
        return frames;
    ItemHeader header;
    header.read(stream);
    if (header.valid) {
        // A class chain is short; a run of headers beyond the nesting cap is damage.
        while (streamGood(stream) && frames.size() < kMaxNestingDepth
               && (frames.empty() || frames.back().domainId != kDomainId || frames.back().kindId != kKindItem)) {
            ItemFrameInfo info;
            info.frameLength = stream.readUInt64();
            info.domainId = stream.readUInt32();
            info.kindId = stream.readUInt32();
            info.frameVersion = stream.readUInt32();
            frames.push_back(info);
        }
    }
    seekStream(stream, uint64_t(start));
    return frames;
}

} // namespace OVN::SOUND

#include "sound/container/catalog/RetainedBase.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/StreamAccess.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {

// Version 1, no texts, value 0, an empty text and the closing word 0.
const uint8_t kNeutralBlock[20] = {1, 0, 0, 0};

// Steps over a UTF-16 stream string without converting it.
bool skipText(GP::Stream& stream)
{
    const uint32_t units = stream.readUInt32();
    const int64_t position = streamPosition(stream);
    if (!streamGood(stream) || position < 0 || !stream.canHold(uint64_t(units) * 2))
        return false;
    return units == 0 || seekStream(stream, uint64_t(position) + uint64_t(units) * 2);
}

} // namespace

uint32_t RetainedBase::getKindId() const
{
    return kKind;
}

const char* RetainedBase::getTypeName() const
{
    return "RetainedBase";
}

bool RetainedBase::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> RetainedBase::clone() const
{
    return std::unique_ptr<Item>(new RetainedBase(*this));
}

Status RetainedBase::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<RetainedBase> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(m_retainedMode);
    if (m_retainedMode == kModeWithBlock) {
        if (m_retainedBlock.empty())
            stream.writeBytes(kNeutralBlock, sizeof kNeutralBlock);
        else
            stream.writeBytes(m_retainedBlock.data(), m_retainedBlock.size());
    }
    return Status::kSuccess;
}

Status RetainedBase::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_retainedMode = stream.readUInt32();
    m_retainedBlock.clear();
    if (m_retainedMode != kModeWithBlock)
        return Status::kSuccess;

    // Step over the block in its order (version, n texts, value, text, closing word), then
    // keep its bytes.
    const int64_t start = streamPosition(stream);
    stream.readUInt32();
    const uint32_t count = stream.readUInt32();
    if (start < 0 || !stream.canHold(uint64_t(count) * 4))
        return Status::kNotSupported;
    for (uint32_t i = 0; i < count; ++i)
        if (!skipText(stream))
            return Status::kNotSupported;
    stream.readUInt32();
    if (!skipText(stream))
        return Status::kNotSupported;
    stream.readUInt32();
    const int64_t end = streamPosition(stream);
    if (!streamGood(stream) || end < start || !seekStream(stream, uint64_t(start)))
        return Status::kNotSupported;
    std::vector<uint8_t> block(static_cast<size_t>(end - start));
    if (stream.storage()->read(block.data(), block.size()) != block.size())
        return Status::kNotSupported;
    m_retainedBlock = std::move(block);
    return Status::kSuccess;
}

} // namespace OVN::SOUND

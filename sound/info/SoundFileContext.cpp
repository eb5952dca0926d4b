#include "sound/info/SoundFileContext.h"

#include "platform/MemoryStream.h"
#include "platform/compression/CompressedStorage.h"
#include "sound/info/ISoundFileReader.h"
#include "sound/info/ISoundFileWriter.h"

#include <new>
#include <vector>

namespace OVN::SND {

namespace {

constexpr uint32_t kInfoChunk = GP::fourCharCode("info");

// Header chunks whose upper-case twin closes the document.
struct ClosingPair {
    uint32_t open;
    uint32_t close;
};
constexpr ClosingPair kClosingPairs[] = {
    {GP::fourCharCode("ssnd"), GP::fourCharCode("SSND")},
};

// The closing id of a document that opens with firstId; none when it has no twin.
bool closingIdOf(uint32_t firstId, uint32_t& closingId)
{
    for (const ClosingPair& pair : kClosingPairs) {
        if (pair.open == firstId) {
            closingId = pair.close;
            return true;
        }
    }
    return false;
}

bool usable(const GP::IStorage& storage)
{
    return storage.state() != GP::kStateClosed && storage.state() != GP::kStateError;
}

// Reads the payload of the chunk at the read position into payload. The sizes the chunk
// header declares are outside data: the packed size must fit the bytes that remain, the
// unpacked size the most the packed bytes can give, before anything is allocated. False when
// the chunk does not fit or its bytes do not arrive whole.
bool takePayload(GP::CompressedStorage& storage, GP::IStorage* outer, std::vector<uint8_t>& payload)
{
    const uint32_t size = storage.chunkSize();
    const uint64_t stored = storage.chunkStoredSize();
    const uint32_t method = storage.chunkMethod();
    if (!usable(storage))
        return false;
    const int64_t remaining = outer ? outer->remaining() : -1;
    if (remaining >= 0 && stored > static_cast<uint64_t>(remaining))
        return false;
    const uint64_t most = method == GP::kCompressionZlib ? stored * SoundFileContext::kMaxZlibRatio : stored;
    if (size > most)
        return false;
    try {
        payload.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size == 0) {
        // Nothing to read: move past the chunk so that the next one comes up.
        storage.skipChunk();
        return usable(storage);
    }
    return storage.read(payload.data(), size) == size && usable(storage);
}

// A read-only stream over a chunk's payload, in the document's byte order.
class PayloadStream : public GP::MemoryStream {
public:
    PayloadStream(std::vector<uint8_t>& payload, int32_t byteOrder)
    {
        memory().openBuffer(GP::kModeRead, payload.data(), payload.size());
        setByteOrder(byteOrder);
    }
};

} // namespace

// Points an object's context reference at this context for one walk and restores the previous
// one on every exit; counts nested walks.
class SoundFileContext::Scope {
public:
    Scope(SoundFileContext& context, ReaderWriterBase& object)
        : m_context(context), m_object(object), m_previous(object.m_context)
    {
        object.m_context = &context;
        ++context.m_nesting;
    }
    ~Scope()
    {
        m_object.m_context = m_previous;
        if (--m_context.m_nesting == 0) {
            m_context.m_storage = nullptr;
            m_context.m_stream = nullptr;
            m_context.m_outerStorage = nullptr;
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    SoundFileContext& m_context;
    ReaderWriterBase& m_object;
    SoundFileContext* m_previous;
};

int SoundFileContext::readSound(ISoundFileReader& reader)
{
    if (!m_storage || !m_stream)
        return kStatusReadFailed;
    Scope scope(*this, reader);
    const int status = walkChunks(reader);
    reader.finish(status == kStatusOk);
    return status;
}

int SoundFileContext::walkChunks(ISoundFileReader& reader)
{
    GP::CompressedStorage& storage = *m_storage;
    const int32_t byteOrder = m_stream->byteOrder();
    std::vector<uint8_t> payload;

    const uint32_t firstId = storage.chunkId();
    if (firstId == GP::kChunkIdNone || !takePayload(storage, m_outerStorage, payload))
        return kStatusReadFailed;
    {
        PayloadStream header(payload, byteOrder);
        if (!reader.readRoot(firstId, header, m_documentVersion))
            return kStatusReadFailed;
    }
    if (storage.chunkId() != kInfoChunk)
        return kStatusNotSoundDocument;
    reader.setDocumentVersion(m_documentVersion);

    uint32_t closingId = 0;
    const bool hasClosing = closingIdOf(firstId, closingId);
    int depth = 1;
    for (;;) {
        if (!usable(storage) || (m_outerStorage && !usable(*m_outerStorage)))
            return kStatusReadFailed;
        const int64_t remainingBefore = m_outerStorage ? m_outerStorage->remaining() : -1;
        const int64_t before = m_outerStorage ? m_outerStorage->tell() : -1;
        const uint32_t id = storage.chunkId();
        if (id == GP::kChunkIdNone) {
            // The end of the data. Documents once ended without their closing chunk, so an end
            // right after a whole chunk is a complete document; bytes that do not form a
            // chunk header mean it was cut or damaged. (A file storage marks the failed read
            // of the missing header as an error, so its state says nothing here.)
            bool clean = usable(storage);
            if (remainingBefore >= 0)
                clean = clean && remainingBefore == 0;
            else
                clean = clean && m_outerStorage && m_outerStorage->tell() == before;
            return clean ? kStatusOk : kStatusReadFailed;
        }
        if (hasClosing && id == closingId) {
            if (depth == 1) {
                // Nothing of the closing chunk is used, but a document cut inside it is still
                // a damaged document.
                return takePayload(storage, m_outerStorage, payload) ? kStatusOk : kStatusReadFailed;
            }
            --depth;
        } else if (id == firstId) {
            ++depth;
        }
        if (!takePayload(storage, m_outerStorage, payload))
            return kStatusReadFailed;
        PayloadStream chunk(payload, byteOrder);
        switch (reader.readChunk(id, chunk, static_cast<uint32_t>(payload.size()))) {
        case kChunkTaken:
        case kChunkSkipped:
            // The payload has been taken from the document either way.
            break;
        case kChunkLast:
            return kStatusOk;
        default:
            return kStatusReadFailed;
        }
    }
}

int SoundFileContext::writeSound(ISoundFileWriter& writer)
{
    if (!m_storage || !m_stream)
        return kStatusWriteFailed;
    Scope scope(*this, writer);
    GP::CompressedStorage& storage = *m_storage;
    GP::Stream& stream = *m_stream;

    int status = kStatusWriteFailed;
    if (writer.beginWrite() && writer.writeHeader(storage, stream)) {
        std::vector<uint32_t> chunkIds;
        writer.listChunks(chunkIds);
        storage.beginChunk(kInfoChunk);
        bool ok = writer.writeChunk(kInfoChunk, stream);
        for (size_t index = 0; ok && index < chunkIds.size(); ++index) {
            storage.beginChunk(chunkIds[index]);
            ok = writer.writeChunk(chunkIds[index], stream);
        }
        if (ok && writer.writeClosing(storage, stream)) {
            // A relative seek of 0 ends the last chunk, so that its state counts.
            storage.seek(0, GP::kSeekCurrent);
            if (usable(storage) && (!m_outerStorage || usable(*m_outerStorage)))
                status = kStatusOk;
        }
    }
    writer.endWrite();
    return status;
}

} // namespace OVN::SND

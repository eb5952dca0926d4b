#include "sound/container/chunk/BinaryChunk.h"

#include "sound/container/core/ItemVisitor.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/StreamSizePatcher.h"
#include "sound/container/core/WriteContext.h"

#include "platform/IStorage.h"
#include "platform/MemoryStorage.h"
#include "platform/Stream.h"

#include <algorithm>
#include <vector>

namespace OVN::SOUND {

namespace {
constexpr uint32_t kChunkVersion = 1;
// Memory blocks stay below 4 GiB.
constexpr uint64_t kMaxContentSize = 0xFFFFFFFFull;
// Where the stream cannot tell its size, content arrives in steps of this many bytes.
constexpr uint64_t kReadStep = 64 * 1024;
} // namespace

BinaryChunk::BinaryChunk() = default;

BinaryChunk::BinaryChunk(const BinaryChunk& other) : m_size(other.m_size)
{
    if (other.holdsBytes()) {
        m_content.memory().openGrowing(GP::kModeReadWrite, other.m_size, 0.1f);
        m_content.setByteOrder(GP::kByteOrderNative);
        m_content.writeBytes(other.data(), other.m_size);
    }
}

BinaryChunk::~BinaryChunk() = default;

void BinaryChunk::dropContent()
{
    m_content.memory().close();
    m_size = 0;
}

bool BinaryChunk::write(GP::Stream& stream, WriteContext* context) const
{
    stream.writeUInt32(kChunkVersion);
    if (context && context->firstObserver && context->firstObserver->wantsChunkData()) {
        StreamSizePatcher length(stream, StreamSizePatcher::Form::Content);
        return context->firstObserver->chunkData(*this, stream);
    }
    if (m_external && !m_writer)
        return false; // the bytes were taken by an observer and are not here
    if (m_writer) {
        // The writer stays: every save serialises the state as it is then.
        StreamSizePatcher length(stream, StreamSizePatcher::Form::Content);
        return m_writer(stream);
    }
    if (!holdsBytes()) {
        stream.writeUInt64(0);
        return true;
    }
    stream.writeUInt64(m_size);
    if (m_size != 0)
        stream.writeBytes(data(), m_size);
    return true;
}

bool BinaryChunk::read(GP::Stream& stream, ReadContext* context)
{
    if (stream.readUInt32() != kChunkVersion)
        return false;
    const uint64_t length = stream.readUInt64();
    if (!stream.storage() || !stream.storage()->good())
        return false;
    m_size = length;
    if (context && context->firstObserver && context->firstObserver->wantsChunkData()) {
        m_external = true;
        return context->firstObserver->chunkData(*this, stream, length);
    }
    if (m_reader)
        return stream.canHold(length) && m_reader(stream, length);
    // New bytes replace whatever the chunk held or would have produced.
    m_writer = nullptr;
    m_external = false;
    dropContent();
    if (length == 0)
        return true;
    if (length > kMaxContentSize || !stream.canHold(length))
        return false;
    return readContent(stream, length);
}

bool BinaryChunk::readContent(GP::Stream& stream, uint64_t length)
{
    GP::IStorage* storage = stream.storage();
    if (storage->remaining() >= 0) {
        m_content.memory().openGrowing(GP::kModeReadWrite, length, 0.1f);
        m_content.setByteOrder(GP::kByteOrderNative);
        const uint64_t got = storage->read(m_content.memory().data(), length);
        m_content.memory().seek(int64_t(got), GP::kSeekStart);
        m_size = got;
        return got == length;
    }
    // Unknown size: grow only by what really arrives.
    m_content.memory().openGrowing(GP::kModeReadWrite, std::min(length, kReadStep), 1.0f);
    m_content.setByteOrder(GP::kByteOrderNative);
    std::vector<uint8_t> step(static_cast<size_t>(std::min(length, kReadStep)));
    uint64_t done = 0;
    while (done < length) {
        const uint64_t want = std::min<uint64_t>(step.size(), length - done);
        const uint64_t got = storage->read(step.data(), want);
        m_content.writeBytes(step.data(), got);
        done += got;
        if (got != want)
            break;
    }
    m_size = done;
    return done == length;
}

bool BinaryChunk::setData(Writer writer, bool deferred)
{
    dropContent();
    m_external = false;
    if (deferred) {
        m_writer = std::move(writer);
        return true;
    }
    m_writer = nullptr; // the new bytes win over an earlier deferred writer
    if (!writer)
        return false;
    m_content.memory().openGrowing(GP::kModeReadWrite, 1024, 1.0f);
    m_content.setByteOrder(GP::kByteOrderNative);
    if (!writer(m_content) || !m_content.memory().good()) {
        dropContent();
        return false;
    }
    m_size = m_content.memory().position();
    return true;
}

bool BinaryChunk::getData(const Reader& reader) const
{
    if (!holdsBytes() || !reader)
        return false;
    // A read-only view of exactly the held bytes, so the reader cannot run past them.
    GP::MemoryStream view;
    view.memory().openBuffer(GP::kModeRead, const_cast<uint8_t*>(data()), m_size);
    view.setByteOrder(GP::kByteOrderNative);
    return reader(view, m_size);
}

} // namespace OVN::SOUND

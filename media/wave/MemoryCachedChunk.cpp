#include "media/wave/MemoryCachedChunk.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstring>

namespace OVN::MEDIA {

namespace {
// Where the storage cannot tell its size, the body is read in steps of this many bytes so that
// memory follows the bytes that really arrive.
constexpr uint32_t kUnboundedReadStep = 64 * 1024;
} // namespace

std::unique_ptr<ChunkBase> MemoryCachedChunk::clone() const
{
    auto copy = std::make_unique<MemoryCachedChunk>(m_id);
    copy->copyBodyFrom(*this);
    return copy;
}

void MemoryCachedChunk::copyBodyFrom(const MemoryCachedChunk& other)
{
    m_size = other.m_size;
    m_body = other.m_body;
}

void MemoryCachedChunk::read(GP::Stream& stream)
{
    m_body.clear();
    m_size = stream.readUInt32();
    GP::IStorage* storage = stream.storage();
    if (storage == nullptr || !storage->good()) {
        m_size = 0;
        return;
    }
    const int64_t left = storage->remaining();
    if (static_cast<int32_t>(m_size) < 0 || (left >= 0 && uint64_t(m_size) > uint64_t(left) + kSizeTolerance)) {
        m_size = 0;
        return;
    }
    uint64_t got = 0;
    if (left >= 0) {
        m_body.resize(m_size);
        got = storage->read(m_body.data(), m_size);
    } else {
        while (got < m_size) {
            const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(kUnboundedReadStep, m_size - got));
            m_body.resize(got + step);
            const uint64_t n = storage->read(m_body.data() + got, step);
            got += n;
            if (n != step)
                break;
        }
        m_body.resize(got);
        if (got < m_size) {
            // The storage ended long before the stored size: nothing trustworthy is left.
            m_body.clear();
            m_size = 0;
            return;
        }
    }
    std::fill(m_body.begin() + static_cast<std::ptrdiff_t>(got), m_body.end(), uint8_t(0));
}

void MemoryCachedChunk::write(GP::Stream& stream)
{
    stream.writeUInt32(m_size);
    if (m_size != 0)
        stream.writeBytes(m_body.data(), std::min<uint64_t>(m_size, m_body.size()));
}

uint32_t MemoryCachedChunk::readData(void* buffer, uint32_t offset, uint32_t count)
{
    if (offset >= m_body.size())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, m_body.size() - offset));
    std::memcpy(buffer, m_body.data() + offset, n);
    return n;
}

void MemoryCachedChunk::writeData(const void* buffer, uint32_t offset, uint32_t count)
{
    const uint64_t end = uint64_t(offset) + count;
    if (end > UINT32_MAX)
        return; // a chunk body cannot reach 4 GiB
    if (end > m_body.size())
        m_body.resize(end);
    if (count != 0)
        std::memcpy(m_body.data() + offset, buffer, count);
    m_size = std::max<uint32_t>(m_size, static_cast<uint32_t>(end));
}

void MemoryCachedChunk::setSize(uint32_t size)
{
    m_size = size;
    m_body.resize(size);
}

} // namespace OVN::MEDIA

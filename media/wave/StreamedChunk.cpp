#include "media/wave/StreamedChunk.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>

namespace OVN::MEDIA {

std::unique_ptr<ChunkBase> StreamedChunk::clone() const
{
    auto copy = std::make_unique<StreamedChunk>();
    copy->m_size = m_size;
    copy->m_source = m_source;
    copy->m_start = m_start;
    copy->m_available = m_available;
    return copy;
}

void StreamedChunk::read(GP::Stream& stream)
{
    m_size = stream.readUInt32();
    m_source = &stream;
    GP::IStorage* storage = stream.storage();
    m_start = storage ? storage->tell() : -1;
    const int64_t left = storage ? storage->remaining() : -1;
    m_available = left >= 0 ? static_cast<uint32_t>(std::min<uint64_t>(m_size, uint64_t(left))) : m_size;
    if (storage)
        storage->seek(static_cast<int64_t>(m_size), GP::kSeekCurrent);
}

void StreamedChunk::write(GP::Stream& stream)
{
    stream.writeUInt32(m_size);
    if (&stream == m_source) {
        if (m_source->storage())
            m_source->storage()->seek(m_start, GP::kSeekStart);
        return;
    }
    uint8_t piece[kCopyPiece];
    uint32_t offset = 0;
    while (offset < m_size) {
        const uint32_t n = readData(piece, offset, std::min<uint32_t>(kCopyPiece, m_size - offset));
        if (n == 0)
            break;
        stream.writeBytes(piece, n);
        offset += n;
    }
    // A source that ended early still leaves a body of the stated size behind.
    const uint8_t zeros[kCopyPiece] = {};
    while (offset < m_size) {
        const uint32_t n = std::min<uint32_t>(kCopyPiece, m_size - offset);
        stream.writeBytes(zeros, n);
        offset += n;
    }
}

uint32_t StreamedChunk::readData(void* buffer, uint32_t offset, uint32_t count)
{
    if (m_source == nullptr || m_source->storage() == nullptr || m_start < 0 || offset >= m_size)
        return 0;
    GP::IStorage* storage = m_source->storage();
    const int64_t target = m_start + offset;
    if (storage->tell() != target || !storage->good())
        storage->seek(target, GP::kSeekStart);
    if (!storage->good())
        return 0;
    const uint32_t wanted = std::min(count, m_size - offset);
    return static_cast<uint32_t>(storage->read(buffer, wanted));
}

void StreamedChunk::writeData(const void* buffer, uint32_t offset, uint32_t count)
{
    if (m_source == nullptr || m_source->storage() == nullptr || m_start < 0)
        return;
    GP::IStorage* storage = m_source->storage();
    storage->seek(m_start + offset, GP::kSeekStart);
    storage->write(buffer, count);
    const int64_t end = storage->tell() - m_start;
    if (end > int64_t(m_size))
        m_size = static_cast<uint32_t>(std::min<int64_t>(end, UINT32_MAX));
}

void StreamedChunk::setSource(GP::Stream* stream, int64_t start)
{
    m_source = stream;
    m_start = start;
}

} // namespace OVN::MEDIA

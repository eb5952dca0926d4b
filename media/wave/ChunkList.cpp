#include "media/wave/ChunkList.h"

#include "media/wave/StreamedChunk.h"
#include "media/wave/UnknownChunk.h"
#include "media/wave/WaveFormatChunk.h"
#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <algorithm>

namespace OVN::MEDIA {

namespace {

std::unique_ptr<ChunkBase> createChunk(uint32_t id)
{
    switch (id) {
    case kChunkIdData:
        return std::make_unique<StreamedChunk>();
    case kChunkIdFormat:
        return std::make_unique<WaveFormatChunk>();
    default:
        return std::make_unique<UnknownChunk>(id);
    }
}

} // namespace

bool ChunkList::read(GP::Stream& stream, bool bigEndian)
{
    m_chunks.clear();
    GP::IStorage* storage = stream.storage();
    if (storage == nullptr)
        return false;
    stream.setByteOrder(bigEndian ? GP::kByteOrderSwapped : GP::kByteOrderNative);
    const int64_t base = storage->tell();
    if (base < 0)
        return false;
    if (!ChunkBase::readId(stream, riffId))
        return false;
    riffSize = stream.readUInt32();
    if (!ChunkBase::readId(stream, formType))
        return false;

    // Offsets are relative to the list's start; chunks starting at or beyond the end of the
    // RIFF form are never read.
    const int64_t end = base + int64_t(riffSize) + kHeaderLength;
    while (storage->state() == GP::kStateGood && storage->tell() < end) {
        uint32_t id = 0;
        if (!ChunkBase::readId(stream, id))
            break;
        std::unique_ptr<ChunkBase> chunk = createChunk(id);
        const int64_t p = storage->tell();
        chunk->read(stream);
        int64_t next = p + 4 + int64_t(chunk->getSize());
        if (((p - base) + int64_t(chunk->getSize())) % 2 != 0 && next < end) {
            // An odd body is normally followed by a zero pad byte; writers that leave it out
            // start the next chunk right behind the body.
            storage->seek(next, GP::kSeekStart);
            uint8_t pad = 0xFF;
            if (storage->good() && storage->read(&pad, 1) == 1 && pad == 0)
                ++next;
        }
        storage->seek(next, GP::kSeekStart);
        m_chunks.push_back(std::move(chunk));
    }
    return storage->good();
}

uint32_t ChunkList::computeRiffSize() const
{
    uint64_t size = 4;
    for (const auto& chunk : m_chunks)
        size += 8 + ((uint64_t(chunk->getSize()) + 1) & ~uint64_t(1));
    return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

void ChunkList::write(GP::Stream& stream)
{
    for (const auto& chunk : m_chunks)
        chunk->prepare();
    GP::IStorage* storage = stream.storage();
    if (storage == nullptr)
        return;
    const int64_t base = storage->tell();
    riffSize = computeRiffSize();
    ChunkBase::writeId(stream, riffId);
    stream.writeUInt32(riffSize);
    ChunkBase::writeId(stream, formType);
    for (const auto& chunk : m_chunks) {
        ChunkBase::writeId(stream, chunk->id());
        chunk->write(stream);
        // Every body ends on an even offset; the data chunk written into its own stream stops
        // at its body's start, which is even.
        if ((storage->tell() - base) % 2 != 0)
            stream.writeUInt8(0);
    }
}

ChunkBase* ChunkList::find(uint32_t id) const
{
    for (const auto& chunk : m_chunks) {
        if (chunk->id() == id)
            return chunk.get();
    }
    return nullptr;
}

void ChunkList::insert(size_t index, std::unique_ptr<ChunkBase> chunk)
{
    index = std::min(index, m_chunks.size());
    m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(index), std::move(chunk));
}

std::unique_ptr<ChunkBase> ChunkList::release(ChunkBase* chunk)
{
    for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it) {
        if (it->get() == chunk) {
            std::unique_ptr<ChunkBase> taken = std::move(*it);
            m_chunks.erase(it);
            return taken;
        }
    }
    return nullptr;
}

} // namespace OVN::MEDIA

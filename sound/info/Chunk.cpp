#include "sound/info/Chunk.h"

#include "platform/IStorage.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"

#include <algorithm>

namespace OVN::PM::MGR {

namespace {

constexpr uint32_t kChunkFormat = 1;
// Where the storage cannot tell how many bytes remain, a stored length is read in steps of
// this size, so memory follows the bytes that really arrive.
constexpr size_t kReadStep = 64 * 1024;

// Reads exactly length bytes into bytes, bounded by the bytes that remain.
bool readBytes(GP::Stream& stream, uint64_t length, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    GP::IStorage* storage = stream.storage();
    if (!storage || !stream.canHold(length))
        return false;
    if (storage->remaining() >= 0) {
        bytes.resize(length);
        return length == 0 || storage->read(bytes.data(), length) == length;
    }
    while (bytes.size() < length) {
        const size_t offset = bytes.size();
        const size_t step = static_cast<size_t>(std::min<uint64_t>(kReadStep, length - offset));
        bytes.resize(offset + step);
        if (storage->read(bytes.data() + offset, step) != step)
            return false;
    }
    return true;
}

} // namespace

bool Chunk::read(GP::Stream& stream)
{
    m_bytes.clear();
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    stream.readUInt32(); // format, not interpreted
    const uint32_t length = stream.readUInt32();
    if (!storage->good() || !readBytes(stream, length, m_bytes)) {
        m_bytes.clear();
        storage->setState(GP::kStateError);
        return false;
    }
    return true;
}

void Chunk::write(GP::Stream& stream) const
{
    stream.writeUInt32(kChunkFormat);
    stream.writeUInt32(static_cast<uint32_t>(m_bytes.size()));
    stream.writeBytes(m_bytes.data(), m_bytes.size());
}

void Chunk::openAsStream(GP::MemoryStream& stream)
{
    if (m_bytes.empty())
        return;
    stream.memory().close();
    stream.memory().openBuffer(GP::kModeReadWrite, m_bytes.data(), m_bytes.size());
    stream.setStorage(&stream.memory());
}

bool Chunk::readAll(GP::Stream& stream, int64_t length)
{
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    if (length == -1) {
        storage->seek(0, GP::kSeekEnd);
        length = storage->tell();
    }
    storage->seek(0, GP::kSeekStart);
    if (length < 0 || !readBytes(stream, static_cast<uint64_t>(length), m_bytes)) {
        m_bytes.clear();
        return false;
    }
    return true;
}

} // namespace OVN::PM::MGR

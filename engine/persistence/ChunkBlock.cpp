#include "engine/persistence/ChunkBlock.h"

#include "platform/IStorage.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace OVN::VLTR::DB {

using OVN::GP::IStorage;
using OVN::GP::kSeekStart;
using OVN::GP::Stream;

namespace {

bool isMagic(uint32_t word)
{
    return word == kChunkBlockMagic || word == kChunkBlockMagicAlternate || word == kChunkBlockMagicOld;
}

// The open readers of every stream, innermost (most recently opened) first. Readers live on
// the stack of one thread, but different threads may load different streams at once.
std::mutex& openReadersMutex()
{
    static std::mutex mutex;
    return mutex;
}

ChunkBlockRead*& innermostOpenReader()
{
    static ChunkBlockRead* innermost = nullptr;
    return innermost;
}

} // namespace

// --- ChunkBlock -----------------------------------------------------------------------------

bool ChunkBlock::streamGood() const
{
    const IStorage* storage = m_stream ? m_stream->storage() : nullptr;
    return storage && storage->good();
}

int32_t ChunkBlock::position() const
{
    IStorage* storage = m_stream ? m_stream->storage() : nullptr;
    return storage ? storage->tell32() : -1;
}

// --- ChunkBlockWrite ------------------------------------------------------------------------

ChunkBlockWrite::ChunkBlockWrite(Stream& stream, int32_t version) : ChunkBlock(&stream)
{
    m_version = version;
    // Count and end are patched by close(); a failure of any of these writes shows in the
    // stream's state, checked once below.
    stream.writeUInt32(kChunkBlockMagic);
    stream.writeUInt32(kChunkBlockFormat);
    stream.writeUInt32(static_cast<uint32_t>(version));
    stream.writeUInt32(0);
    stream.writeUInt32(0);
    m_start = position();
    if (!streamGood())
        throw ChunkBlockError();
}

ChunkBlockWrite::~ChunkBlockWrite()
{
    if (!m_stream)
        return;
    try {
        close();
    } catch (...) {
        // Owners that need to know call close() themselves; the stream's state tells the rest.
    }
}


// The count goes up before the value is written: a failed write still counts, and the block
// is then reported broken anyway.
template <class Write>
void ChunkBlockWrite::writeField(Write writeValue)
{
    if (!m_stream)
        throw ChunkBlockError(); // written after close()
    m_count = static_cast<int32_t>(static_cast<uint32_t>(m_count) + 1u);
    writeValue(*m_stream);
    if (m_count < 0 || !streamGood())
        throw ChunkBlockError();
}

void ChunkBlockWrite::write(bool value)
{
    writeField([value](Stream& s) { s.writeUInt8(value ? 1 : 0); });
}
void ChunkBlockWrite::write(uint8_t value)
{
    writeField([value](Stream& s) { s.writeUInt8(value); });
}
void ChunkBlockWrite::write(uint16_t value)
{
    writeField([value](Stream& s) { s.writeUInt16(value); });
}
void ChunkBlockWrite::write(int16_t value)
{
    writeField([value](Stream& s) { s.writeUInt16(static_cast<uint16_t>(value)); });
}
void ChunkBlockWrite::write(uint32_t value)
{
    writeField([value](Stream& s) { s.writeUInt32(value); });
}
void ChunkBlockWrite::write(int32_t value)
{
    writeField([value](Stream& s) { s.writeUInt32(static_cast<uint32_t>(value)); });
}
void ChunkBlockWrite::write(float value)
{
    writeField([value](Stream& s) { s.writeFloat(value); });
}
void ChunkBlockWrite::write(const std::string& text)
{
    writeString(text, &Stream::writeString);
}
void ChunkBlockWrite::writeString(const std::string& text, Encoder encoder)
{
    if (!encoder)
        throw ChunkBlockError();
    writeField([&text, encoder](Stream& s) { (s.*encoder)(text); });
}

void ChunkBlockWrite::close()
{
    if (!m_stream)
        return;
    Stream* stream = m_stream;
    m_stream = nullptr; // closed, whatever the outcome: the destructor must not patch again
    IStorage* storage = stream->storage();
    m_end = storage ? storage->tell32() : -1;
    // A storage that failed while the payload was written would be set good again by the
    // seeks below; the header is then left unpatched and the failure reported.
    if (!storage || !storage->good() || m_start < 8)
        throw ChunkBlockError();
    storage->seek32(m_start - 8, kSeekStart);
    stream->writeUInt32(static_cast<uint32_t>(m_count));
    stream->writeUInt32(static_cast<uint32_t>(m_end));
    storage->seek32(m_end, kSeekStart);
    if (!storage->good())
        throw ChunkBlockError();
}

// --- ChunkBlockRead -------------------------------------------------------------------------

ChunkBlockRead::ChunkBlockRead(Stream& stream) : ChunkBlock(&stream)
{
    readHeader();
}

ChunkBlockRead::~ChunkBlockRead()
{
    try {
        seekToEnd();
    } catch (...) {
    }
    unregisterOpen();
}

bool ChunkBlockRead::readHeader()
{
    unregisterOpen();
    m_count = m_start = m_end = m_version = 0;
    m_enclosingEnd = m_storageEnd = -1;
    m_damaged = false;
    m_storage = m_stream->storage();
    const int32_t headerStart = position();
    try {
        const uint32_t first = m_stream->readUInt32();
        m_count = static_cast<int32_t>(first);
        if (isMagic(first)) {
            m_stream->readUInt32(); // format word: not checked
            m_version = static_cast<int32_t>(m_stream->readUInt32());
            m_count = static_cast<int32_t>(m_stream->readUInt32());
        }
        m_end = static_cast<int32_t>(m_stream->readUInt32());
        m_start = position();
    } catch (...) {
        m_damaged = true;
        m_start = -1;
    }
    // A header cut short stays bad even after a later seek sets the storage good again.
    if (!streamGood())
        m_damaged = true;

    if (m_storage && m_start >= 0) {
        const int64_t remaining = m_storage->remaining();
        if (remaining >= 0)
            m_storageEnd = static_cast<int32_t>(std::min<int64_t>(int64_t(m_start) + remaining, INT32_MAX));
    }

    std::lock_guard<std::mutex> lock(openReadersMutex());
    if (m_storage && headerStart >= 0) {
        // The innermost open block on this storage whose payload holds our header.
        for (const ChunkBlockRead* r = innermostOpenReader(); r; r = r->m_outerOpen) {
            if (r->m_storage == m_storage && r->m_start >= 0 && headerStart >= r->m_start &&
                headerStart < r->m_limit) {
                m_enclosingEnd = r->m_limit;
                break;
            }
        }
    }
    int32_t outerBound = INT32_MAX;
    if (m_enclosingEnd >= 0)
        outerBound = std::min(outerBound, m_enclosingEnd);
    if (m_storageEnd >= 0)
        outerBound = std::min(outerBound, m_storageEnd);
    const bool endSound = m_start >= 0 && m_end >= m_start && m_end <= outerBound;
    m_limit = endSound ? m_end : outerBound;
    // Every field takes at least one byte: more fields than payload bytes cannot be sound.
    if (m_start >= 0 && m_end >= m_start && (m_end > outerBound || int64_t(m_count) > int64_t(m_end) - m_start))
        m_damaged = true;

    if (m_storage) {
        m_outerOpen = innermostOpenReader();
        m_innerOpen = nullptr;
        if (m_outerOpen)
            m_outerOpen->m_innerOpen = this;
        innermostOpenReader() = this;
        m_registered = true;
    }
    return m_count >= 0 && m_start >= 0 && m_end >= 0 && m_start <= m_end && !m_damaged && streamGood();
}

void ChunkBlockRead::unregisterOpen()
{
    if (!m_registered)
        return;
    std::lock_guard<std::mutex> lock(openReadersMutex());
    if (m_outerOpen)
        m_outerOpen->m_innerOpen = m_innerOpen;
    if (m_innerOpen)
        m_innerOpen->m_outerOpen = m_outerOpen;
    else
        innermostOpenReader() = m_outerOpen;
    m_outerOpen = m_innerOpen = nullptr;
    m_registered = false;
}

bool ChunkBlockRead::isValid() const
{
    return !m_damaged && m_count >= 0 && m_start >= 0 && m_end >= 0 && m_start <= m_end && streamGood();
}

bool ChunkBlockRead::fieldAvailable()
{
    if (m_damaged || m_count <= 0)
        return false;
    // A field that starts exactly at the end is still read; the final seek returns there.
    if (position() > m_end)
        return false;
    --m_count;
    return true;
}

template <class T, class Read>
void ChunkBlockRead::readField(T& value, Read readValue)
{
    if (!fieldAvailable())
        return;
    const T read = readValue(*m_stream);
    if (streamGood())
        value = read;
    else
        m_damaged = true; // the field ran past the storage: later fields would be misplaced
}

void ChunkBlockRead::read(bool& value)
{
    readField(value, [](Stream& s) { return s.readUInt8() != 0; });
}
void ChunkBlockRead::read(uint8_t& value)
{
    readField(value, [](Stream& s) { return s.readUInt8(); });
}
void ChunkBlockRead::read(uint16_t& value)
{
    readField(value, [](Stream& s) { return s.readUInt16(); });
}
void ChunkBlockRead::read(int16_t& value)
{
    readField(value, [](Stream& s) { return static_cast<int16_t>(s.readUInt16()); });
}
void ChunkBlockRead::read(uint32_t& value)
{
    readField(value, [](Stream& s) { return s.readUInt32(); });
}
void ChunkBlockRead::read(int32_t& value)
{
    readField(value, [](Stream& s) { return static_cast<int32_t>(s.readUInt32()); });
}
void ChunkBlockRead::read(float& value)
{
    readField(value, [](Stream& s) { return s.readFloat(); });
}

bool ChunkBlockRead::readString(std::string& text, Decoder decoder)
{
    if (!decoder || !fieldAvailable())
        return false;
    IStorage* storage = m_stream->storage();
    if (!storage || !streamGood()) {
        m_damaged = true;
        return false;
    }
    // Look at the stored length first: the decoder would allocate whatever it announces.
    const int32_t fieldStart = storage->tell32();
    const uint64_t length = m_stream->readUInt32();
    if (!streamGood() || fieldStart < 0) {
        m_damaged = true;
        return false;
    }
    const uint64_t unitSize = decoder == &Stream::readUtf16String ? 2 : 1;
    const int64_t available = std::max<int64_t>(0, int64_t(m_limit) - (int64_t(fieldStart) + 4));
    if (length * unitSize > static_cast<uint64_t>(available)) {
        m_damaged = true;
        return false;
    }
    storage->seek32(fieldStart, kSeekStart);
    std::string decoded = (m_stream->*decoder)();
    if (!streamGood()) {
        m_damaged = true;
        return false;
    }
    text = std::move(decoded);
    return isValid();
}

void ChunkBlockRead::seekToEnd()
{
    IStorage* storage = m_stream->storage();
    if (!storage)
        return;
    if (isValid()) {
        storage->seek32(m_end, kSeekStart);
        return;
    }
    // Never backwards: a stored end before the payload would send a reader loop back over
    // the same bytes for ever.
    const int32_t here = storage->tell32();
    if (here < 0)
        return;
    int64_t target = INT64_MAX;
    for (const int32_t candidate : {m_end, m_enclosingEnd, m_storageEnd})
        if (candidate >= here && candidate < target)
            target = candidate;
    // Staying put keeps a failed storage failed, so a caller looping while the stream is good
    // stops here.
    if (target != INT64_MAX && target != here)
        storage->seek32(static_cast<int32_t>(target), kSeekStart);
}

bool ChunkBlockRead::finish()
{
    seekToEnd();
    return isValid();
}

} // namespace OVN::VLTR::DB

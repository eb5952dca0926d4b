#include "platform/compression/CompressedStorage.h"

#include "platform/compression/ZLibStorage.h"

#include <algorithm>
#include <cstring>

namespace OVN::GP {

namespace {

constexpr uint32_t kTagDocument = fourCharCode("-ov-");
constexpr uint32_t kTagChunk = fourCharCode("data");
// Chunks of the first format carry this tag and a one-byte format number.
constexpr uint32_t kTagShortChunk = fourCharCode("-OV-");
constexpr uint32_t kDocumentHeaderFormat = 2;
constexpr uint32_t kChunkFormat = 2;
constexpr uint32_t kShortChunkFormat = 1;
constexpr char kMagic[16] = {'#', 'O', 'V', '#', 'C', 'S', '#', 'D',
                             'o', 'c', 'u', 'm', 'e', 'n', 't', '#'};
constexpr uint64_t kDocumentHeaderSize = 60;
// The document header after its tag and format number.
constexpr uint64_t kDocumentHeaderRest = kDocumentHeaderSize - 8;
constexpr uint64_t kChunkHeaderSize = 24;
constexpr uint64_t kChunkBodySize = 16;
constexpr uint64_t kShortChunkBodySize = 12;

// How the four bytes of a tag in the file are read.
struct TagForm {
    char bytes[4];
    uint32_t code;
    bool bigEndian;
    bool oneByteFormat;
    bool documentHeader;
};

constexpr TagForm kTagForms[] = {
    {{'-', 'v', 'o', '-'}, kTagDocument, false, false, true},
    {{'-', 'o', 'v', '-'}, kTagDocument, true, false, true},
    {{'a', 't', 'a', 'd'}, kTagChunk, false, false, false},
    {{'d', 'a', 't', 'a'}, kTagChunk, true, false, false},
    {{'-', 'V', 'O', '-'}, kTagShortChunk, false, true, false},
    {{'-', 'O', 'V', '-'}, kTagShortChunk, true, true, false},
};

uint32_t loadU32(const uint8_t* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

CompressedStorage::CompressedStorage() = default;

CompressedStorage::~CompressedStorage()
{
    flushChunk();
    releaseChunkStorage();
    if (m_ownsOuter)
        delete m_outer;
}

bool CompressedStorage::attach(IStorage* outer, std::string_view name, uint32_t version,
                               bool ownsOuter)
{
    releaseChunkStorage();
    if (m_ownsOuter && m_outer != outer)
        delete m_outer;
    m_outer = outer;
    m_ownsOuter = ownsOuter;
    m_chunkPending = false;
    m_chunkOpen = false;
    m_documentHeaderDone = false;
    m_position = 0;
    m_pendingCount = 0;
    m_byteOrder = kLittleEndian;

    m_header = DocumentHeader{};
    m_header.tag = kTagDocument;
    m_header.format = kDocumentHeaderFormat;
    std::memcpy(m_header.magic, kMagic, sizeof kMagic);
    std::memcpy(m_header.name, name.data(), std::min(name.size(), kNameSize));
    m_header.version = version;
    std::memcpy(m_expectedName, m_header.name, kNameSize);
    m_highestVersion = version;

    setCompression(kCompressionZlib);
    m_mode = outer ? outer->mode() : 0;
    m_state = outer ? outer->state() : kStateClosed;
    return true;
}

void CompressedStorage::close()
{
    if (!flushChunk())
        m_state = kStateError;
    releaseChunkStorage();
    if (m_ownsOuter)
        delete m_outer;
    m_outer = nullptr;
    m_ownsOuter = false;
    m_chunkOpen = false;
    m_mode = 0;
    m_state = kStateClosed;
}

void CompressedStorage::setCompression(uint32_t method)
{
    if (method == m_method)
        return;
    if (!flushChunk()) {
        m_state = kStateError;
        return;
    }
    m_method = method;
}

void CompressedStorage::beginChunk(uint32_t id)
{
    if (!flushChunk())
        m_state = kStateError;
    m_nextChunkId = id;
}

uint32_t CompressedStorage::fromDocument(uint32_t value) const
{
    return m_byteOrder == kLittleEndian ? value : __builtin_bswap32(value);
}

bool CompressedStorage::readOuter(void* destination, uint64_t count)
{
    return m_outer && m_outer->read(destination, count) == count;
}

bool CompressedStorage::writeOuter(const void* source, uint64_t count)
{
    return m_outer && m_outer->write(source, count) == count;
}

// ---- writing ----

uint64_t CompressedStorage::write(const void* source, uint64_t count)
{
    if (!good())
        return 0;
    if (!m_chunkPending && !openWriteChunk()) {
        m_state = kStateError;
        return 0;
    }
    if (count == 0)
        return 0;
    const uint64_t accepted = m_chunkStorage->write(source, count);
    m_pendingCount += static_cast<uint32_t>(accepted);
    m_position += accepted;
    // Bytes the chunk did not take are lost from the document; callers test the state.
    if (accepted != count)
        m_state = kStateError;
    return accepted;
}

bool CompressedStorage::openWriteChunk()
{
    if (!m_outer)
        return false;
    if (!m_documentHeaderDone) {
        uint8_t image[kDocumentHeaderSize];
        const uint32_t tag = fromDocument(m_header.tag);
        const uint32_t format = fromDocument(m_header.format);
        const uint32_t version = fromDocument(m_header.version);
        std::memcpy(image + 0, &tag, 4);
        std::memcpy(image + 4, &format, 4);
        std::memcpy(image + 8, m_header.magic, sizeof m_header.magic);
        std::memcpy(image + 24, m_header.name, sizeof m_header.name);
        std::memcpy(image + 56, &version, 4);
        if (!writeOuter(image, sizeof image))
            return false;
        m_documentHeaderDone = true;
    }
    m_tagPosition = m_outer->tell32();
    m_chunkStart = m_position;
    const uint8_t placeholder[kChunkHeaderSize] = {};
    if (!writeOuter(placeholder, sizeof placeholder))
        return false;

    m_level = std::clamp(m_level, 0, 9);
    releaseChunkStorage();
    m_chunkOpen = false;
    const uint64_t payloadStart = static_cast<uint32_t>(m_outer->tell32());
    m_window.open(m_outer, false, payloadStart, 0); // unbounded while writing
    if (m_method == kCompressionZlib) {
        m_zlib = std::make_unique<ZLibStorage>(m_level);
        if (!m_zlib->open(&m_window, 0)) {
            releaseChunkStorage();
            return false;
        }
        m_chunkStorage = m_zlib.get();
    } else if (m_method == kCompressionNone) {
        m_chunkStorage = &m_window;
    } else {
        releaseChunkStorage();
        return false;
    }
    m_chunkPending = true;
    m_pendingCount = 0;
    return true;
}

bool CompressedStorage::flushChunk()
{
    if (!m_chunkPending)
        return true;
    // The chunk is finished (or abandoned) here either way.
    m_chunkPending = false;
    const bool chunkFailed = m_chunkStorage && !m_chunkStorage->good();
    // Destroying the zlib storage finishes its stream into the window.
    releaseChunkStorage();

    bool ok = m_outer && !chunkFailed && m_outer->good();
    if (ok) {
        const int32_t end = m_outer->tell32();
        ok = static_cast<int64_t>(end) >= static_cast<int64_t>(m_tagPosition) + 24;
        if (ok) {
            uint32_t header[6] = {
                fromDocument(kTagChunk),
                fromDocument(kChunkFormat),
                fromDocument(m_nextChunkId),
                fromDocument(m_method),
                fromDocument(static_cast<uint32_t>(end - m_tagPosition - 24)),
                fromDocument(m_pendingCount),
            };
            m_outer->seek32(m_tagPosition, kSeekStart);
            ok = writeOuter(header, sizeof header);
            m_outer->seek32(end, kSeekStart);
            ok = ok && m_outer->good();
        }
    }
    if (!ok)
        m_state = kStateError;
    return ok;
}

// ---- reading ----

bool CompressedStorage::readTag(TagKind& kind, uint32_t& format)
{
    uint8_t bytes[4];
    if (!readOuter(bytes, 4))
        return false;
    const TagForm* form = nullptr;
    for (const TagForm& candidate : kTagForms) {
        if (std::memcmp(bytes, candidate.bytes, 4) == 0) {
            form = &candidate;
            break;
        }
    }
    if (!form)
        return false;
    if (form->oneByteFormat) {
        uint8_t value = 0;
        if (!readOuter(&value, 1))
            return false;
        m_outer->seek32(3, kSeekCurrent);
        if (!m_outer->good())
            return false;
        format = value;
    } else {
        uint8_t value[4];
        if (!readOuter(value, 4))
            return false;
        format = loadU32(value);
    }
    m_byteOrder = form->bigEndian ? kBigEndian : kLittleEndian;
    if (form->bigEndian && format != 1)
        format = __builtin_bswap32(format);
    kind = form->documentHeader ? TagKind::DocumentHeader : TagKind::Chunk;
    if (kind == TagKind::DocumentHeader)
        m_header.tag = form->code;
    return true;
}

bool CompressedStorage::readChunkHeader()
{
    if (!m_outer)
        return false;
    m_chunkStart = m_position;
    m_tagPosition = m_outer->tell32();

    TagKind kind;
    uint32_t format = 0;
    if (!readTag(kind, format))
        return false;
    // Document headers may stand before any chunk; each is read in full.
    while (kind == TagKind::DocumentHeader) {
        m_header.format = format;
        uint8_t rest[kDocumentHeaderRest];
        if (!readOuter(rest, sizeof rest))
            return false;
        std::memcpy(m_header.magic, rest, sizeof m_header.magic);
        std::memcpy(m_header.name, rest + 16, sizeof m_header.name);
        m_header.version = fromDocument(loadU32(rest + 48));
        m_tagPosition = m_outer->tell32();
        m_documentHeaderDone = true;
        if (!readTag(kind, format))
            return false;
    }

    ChunkRecord chunk;
    if (format == kChunkFormat) {
        uint8_t body[kChunkBodySize];
        if (!readOuter(body, sizeof body))
            return false;
        chunk.id = fromDocument(loadU32(body));
        chunk.method = fromDocument(loadU32(body + 4));
        chunk.storedSize = fromDocument(loadU32(body + 8));
        chunk.uncompressedSize = fromDocument(loadU32(body + 12));
        if (chunk.method != kCompressionZlib && chunk.method != kCompressionNone)
            return false;
    } else if (format == kShortChunkFormat) {
        uint8_t body[kShortChunkBodySize];
        if (!readOuter(body, sizeof body))
            return false;
        if (body[0] == 0)
            chunk.method = kCompressionNone;
        else if (body[0] == 1)
            chunk.method = kCompressionZlib;
        else
            return false;
        chunk.id = kChunkIdGeneric;
        chunk.storedSize = fromDocument(loadU32(body + 4));
        chunk.uncompressedSize = fromDocument(loadU32(body + 8));
    } else {
        return false;
    }
    m_chunk = chunk;
    m_method = chunk.method;
    if (!m_outer->good())
        return false;
    m_payloadStart = m_outer->tell();
    m_chunkOpen = true;
    return true;
}

bool CompressedStorage::openChunk()
{
    releaseChunkStorage();
    if (!m_outer)
        return false;
    const uint64_t start = static_cast<uint32_t>(m_outer->tell32());
    m_window.open(m_outer, false, start, m_chunk.storedSize);
    if (m_chunk.method == kCompressionZlib) {
        m_zlib = std::make_unique<ZLibStorage>(std::clamp(m_level, 0, 9));
        if (!m_zlib->open(&m_window, m_chunk.uncompressedSize)) {
            releaseChunkStorage();
            return false;
        }
        m_chunkStorage = m_zlib.get();
        return true;
    }
    if (m_chunk.method == kCompressionNone) {
        m_chunkStorage = &m_window;
        return true;
    }
    releaseChunkStorage();
    return false;
}

uint64_t CompressedStorage::readFromChunk(void* destination, uint64_t count)
{
    return m_chunkStorage ? m_chunkStorage->read(destination, count) : 0;
}

void CompressedStorage::finishReadChunk()
{
    // Run the zlib stream over its end so that its check value is tested: damaged data, or a
    // stream longer than the chunk says, puts the document in the error state.
    if (m_zlib && m_zlib->inflating()) {
        m_zlib->read(nullptr, 0);
        if (!m_zlib->good() || m_zlib->inflating())
            m_state = kStateError;
    }
    releaseChunkStorage();
    m_chunkOpen = false;
    // The next chunk header follows the payload, wherever the chunk's reader stopped taking
    // input (zlib reads ahead in whole buffers and may stop short of the trailer).
    if (m_chunk.storedSize != 0 && m_outer) {
        const int64_t payloadEnd = m_payloadStart + static_cast<int64_t>(m_chunk.storedSize);
        if (m_outer->tell() != payloadEnd)
            m_outer->seek(payloadEnd, kSeekStart);
    }
}

void CompressedStorage::releaseChunkStorage()
{
    m_zlib.reset();
    m_chunkStorage = nullptr;
    m_window.close();
}

uint64_t CompressedStorage::read(void* destination, uint64_t count)
{
    if (!good() || (!destination && count != 0))
        return 0;
    if (!flushChunk()) {
        m_state = kStateError;
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t delivered = 0;
    while (delivered < count) {
        if (!m_chunkOpen) {
            // No further chunk header: the document ends here.
            if (!readChunkHeader())
                break;
            if (!openChunk()) {
                m_state = kStateError;
                m_chunkOpen = false;
                break;
            }
        }
        const uint64_t chunkEnd = m_chunkStart + m_chunk.uncompressedSize;
        const uint64_t inChunk = chunkEnd > m_position ? chunkEnd - m_position : 0;
        const uint64_t piece = std::min(inChunk, count - delivered);
        const uint64_t got = readFromChunk(out + delivered, piece);
        m_position += got;
        if (m_position >= chunkEnd)
            finishReadChunk();
        if (got < piece) {
            // The chunk holds fewer bytes than its header says: damaged or cut short.
            m_state = kStateError;
            break;
        }
        delivered += got;
        // The chunk's check value did not match.
        if (!good())
            break;
    }
    return delivered;
}

int64_t CompressedStorage::tell()
{
    return isOpen() ? static_cast<int64_t>(m_position) : -1;
}

void CompressedStorage::seek(int64_t offset, int32_t origin)
{
    if (!isOpen() || !m_outer)
        return;
    const int32_t offset32 = static_cast<int32_t>(offset);
    if (origin == kSeekCurrent && !good())
        return;
    if (!flushChunk()) {
        m_state = kStateError;
        return;
    }
    int64_t target = 0;
    if (origin == kSeekStart)
        target = offset32;
    else if (origin == kSeekCurrent)
        target = static_cast<int64_t>(m_position) + offset32;
    else
        return;
    if (target < 0) {
        m_state = kStateError;
        return;
    }
    const uint64_t goal = static_cast<uint64_t>(target);
    if (goal == m_position)
        return;
    if (m_chunkOpen && m_chunkStorage && goal > m_position
        && goal < m_chunkStart + m_chunk.uncompressedSize) {
        m_chunkStorage->seek(static_cast<int64_t>(goal - m_position), kSeekCurrent);
        m_position = goal;
        return;
    }

    // Walk the document again from its start.
    releaseChunkStorage();
    m_chunkOpen = false;
    m_outer->seek32(0, kSeekStart);
    m_position = 0;
    if (goal == 0)
        return;
    for (;;) {
        if (!readChunkHeader()) {
            m_state = kStateError;
            return;
        }
        if (m_chunkStart + m_chunk.uncompressedSize <= goal) {
            // Sizes are unsigned: the walk only ever moves forward.
            m_outer->seek(static_cast<int64_t>(m_chunk.storedSize), kSeekCurrent);
            m_position += m_chunk.uncompressedSize;
            m_chunkOpen = false;
            if (m_position == goal)
                return;
            continue;
        }
        if (!openChunk()) {
            m_state = kStateError;
            m_chunkOpen = false;
            return;
        }
        m_chunkStorage->seek(static_cast<int64_t>(goal - m_chunkStart), kSeekStart);
        m_position = goal;
        return;
    }
}

// ---- chunk-wise reading ----

void CompressedStorage::lookAheadChunk()
{
    if (!isOpen() || m_chunkOpen || !m_outer)
        return;
    const int32_t outerMode = m_outer->mode();
    if (outerMode != kModeRead && outerMode != kModeReadWrite)
        return;
    if (m_state == kStateGood && readChunkHeader()) {
        if (!openChunk()) {
            m_state = kStateError;
            m_chunkOpen = false;
        }
        return;
    }
    m_chunk.id = kChunkIdNone;
}

uint32_t CompressedStorage::chunkId()
{
    lookAheadChunk();
    return m_chunk.id;
}

uint32_t CompressedStorage::chunkSize()
{
    lookAheadChunk();
    return m_chunk.id == kChunkIdNone ? 0 : m_chunk.uncompressedSize;
}

uint32_t CompressedStorage::chunkStoredSize()
{
    lookAheadChunk();
    return m_chunk.id == kChunkIdNone ? 0 : m_chunk.storedSize;
}

uint32_t CompressedStorage::chunkMethod()
{
    lookAheadChunk();
    return m_chunk.method;
}

void CompressedStorage::skipChunk()
{
    if (!m_outer)
        return;
    const int32_t outerMode = m_outer->mode();
    if (outerMode != kModeRead && outerMode != kModeReadWrite)
        return;
    if (!m_chunkOpen && !readChunkHeader()) {
        m_state = kStateError;
        return;
    }
    releaseChunkStorage();
    m_outer->seek(m_payloadStart + static_cast<int64_t>(m_chunk.storedSize), kSeekStart);
    m_position = m_chunkStart + m_chunk.uncompressedSize;
    m_chunkOpen = false;
}

int CompressedStorage::checkDocument(uint32_t& version)
{
    if (!m_documentHeaderDone) {
        if (!readChunkHeader())
            return -1;
        if (!openChunk()) {
            m_state = kStateError;
            m_chunkOpen = false;
        }
    }
    version = 0;
    if (m_header.format == 1)
        return 0;
    if (std::memcmp(m_header.magic, kMagic, sizeof kMagic) != 0)
        return -1;
    if (m_header.format != kDocumentHeaderFormat)
        return -2;
    version = m_header.version;
    if (std::strncmp(m_header.name, m_expectedName, kNameSize) != 0)
        return -3;
    if (m_header.version > m_highestVersion)
        return -4;
    return 1;
}

int32_t CompressedStorage::byteOrder()
{
    if (isOpen() && m_mode == kModeRead && !m_documentHeaderDone) {
        if (!readChunkHeader()) {
            m_state = kStateError;
        } else if (!openChunk()) {
            m_state = kStateError;
            m_chunkOpen = false;
        }
    }
    return m_byteOrder;
}

} // namespace OVN::GP

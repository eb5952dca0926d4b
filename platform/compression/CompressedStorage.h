#pragma once
// A compressed document laid over another storage: a header, then named chunks, each stored
// as it is or as one zlib stream. Writers pick a chunk id and a method and write bytes; readers
// read the bytes of all chunks as one sequence or walk the chunks one by one.
// Single-threaded; used by one thread at a time.

#include "platform/IStorage.h"
#include "platform/RangeLimitingStorage.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace OVN::GP {

class ZLibStorage;

// A four-character code as the u32 its characters spell from the high byte down
// ("zlib" is 0x7A6C6962).
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24)
           | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16)
           | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8)
           | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

inline constexpr uint32_t kCompressionZlib = fourCharCode("zlib");
inline constexpr uint32_t kCompressionNone = fourCharCode("none");
// The id of chunks written without `beginChunk`; also returned by `chunkId` after the last
// chunk as kChunkIdNone.
inline constexpr uint32_t kChunkIdGeneric = fourCharCode("gnrc");
inline constexpr uint32_t kChunkIdNone = fourCharCode("none");

class CompressedStorage : public IStorage {
public:
    // Documents are written in this order; readers take the order from each tag they read.
    static constexpr int32_t kLittleEndian = 1;
    static constexpr int32_t kBigEndian = 2;
    static constexpr int kDefaultLevel = 9;
    static constexpr size_t kNameSize = 32;

    CompressedStorage();
    // Ends a pending chunk, then lets go of the chunk storage and an owned outer storage.
    ~CompressedStorage() override;
    CompressedStorage(const CompressedStorage&) = delete;
    CompressedStorage& operator=(const CompressedStorage&) = delete;

    // Binds the storage to outer for writing and reading a document called name (at most 32
    // bytes are kept) of the given version; takes the outer storage's mode and state. Writing
    // starts with method "zlib". Always true.
    bool attach(IStorage* outer, std::string_view name, uint32_t version, bool ownsOuter);
    // Ends the pending chunk, lets go of the outer storage (deleted when owned) and the chunk
    // storage; mode and state 0. The storage can be attached again.
    void close();

    // Method of the chunks written from now on: kCompressionZlib or kCompressionNone.
    // A change ends the pending chunk.
    void setCompression(uint32_t method);
    // Ends the pending chunk; the next chunk written gets this id.
    void beginChunk(uint32_t id);

    // Reads the document header when it has not been read. version: the document's version
    // (0 when not known). 1: the document is ours; 0: an old header without version;
    // -1: not a compressed document; -2: unknown header format; -3: another document name;
    // -4: a newer version than the one given to attach.
    int checkDocument(uint32_t& version);
    // Chunk-wise reading. Id of the chunk at the read position (its header is read when no
    // chunk is open); kChunkIdNone when no further chunk follows.
    uint32_t chunkId();
    // Uncompressed size of that chunk; 0 when no further chunk follows.
    uint32_t chunkSize();
    // Stored (packed) size and method of that chunk, so that readers can bound its
    // uncompressed size before they allocate; 0 and the last method when no chunk follows.
    uint32_t chunkStoredSize();
    uint32_t chunkMethod();
    // Moves past the open chunk, or past the next one when none is open.
    void skipChunk();
    // kLittleEndian or kBigEndian; a storage opened for reading reads the first chunk header
    // to know it.
    int32_t byteOrder();

    uint64_t read(void* destination, uint64_t count) override;
    uint64_t write(const void* source, uint64_t count) override;
    // The logical position (uncompressed bytes before it); -1 when not open.
    int64_t tell() override;
    // Origins 0 and 1 (offsets taken as signed 32-bit); a seek from the end is ignored.
    // Moving back, or past the open chunk, walks the document again from position 0 of the
    // outer storage.
    void seek(int64_t offset, int32_t origin) override;

private:
    struct ChunkRecord {
        uint32_t id = kChunkIdGeneric;
        uint32_t method = kCompressionNone;
        uint32_t storedSize = 0;
        uint32_t uncompressedSize = 0;
    };
    struct DocumentHeader {
        uint32_t tag = 0;
        uint32_t format = 0;
        char magic[16] = {};
        char name[kNameSize] = {};
        uint32_t version = 0;
    };
    enum class TagKind { DocumentHeader, Chunk };

    bool openWriteChunk();
    bool flushChunk();
    bool readTag(TagKind& kind, uint32_t& format);
    bool readChunkHeader();
    bool openChunk();
    uint64_t readFromChunk(void* destination, uint64_t count);
    // Called when the last byte of the open chunk has been read.
    void finishReadChunk();
    void releaseChunkStorage();
    // The look-ahead of chunkId and chunkSize.
    void lookAheadChunk();
    bool readOuter(void* destination, uint64_t count);
    bool writeOuter(const void* source, uint64_t count);
    uint32_t fromDocument(uint32_t value) const;

    IStorage* m_outer = nullptr;
    bool m_ownsOuter = false;
    RangeLimitingStorage m_window;
    std::unique_ptr<ZLibStorage> m_zlib;
    IStorage* m_chunkStorage = nullptr;

    bool m_chunkPending = false;
    bool m_chunkOpen = false;
    bool m_documentHeaderDone = false;
    int32_t m_tagPosition = 0;
    uint64_t m_chunkStart = 0;
    // Outer position right after the open chunk's header.
    int64_t m_payloadStart = 0;
    ChunkRecord m_chunk;

    uint32_t m_method = kCompressionNone;
    int m_level = kDefaultLevel;
    uint32_t m_nextChunkId = kChunkIdGeneric;
    uint32_t m_pendingCount = 0;
    uint64_t m_position = 0;

    DocumentHeader m_header;
    int32_t m_byteOrder = kLittleEndian;
    char m_expectedName[kNameSize] = {};
    uint32_t m_highestVersion = 0;
};

} // namespace OVN::GP

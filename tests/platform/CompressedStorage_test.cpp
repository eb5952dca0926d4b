#include "platform/MemoryStorage.h"
#include "platform/compression/CompressedStorage.h"

#include "CompressionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace OVN::GP;
using namespace compression_test;

namespace {

constexpr uint32_t kInfo = fourCharCode("info");
constexpr uint32_t kRaw = fourCharCode("raw ");
constexpr uint32_t kEmpty = fourCharCode("empt");
constexpr uint32_t kTail = fourCharCode("tail");

// Writes a document through a CompressedStorage over a growing memory block.
Bytes writeDocument(const std::function<void(CompressedStorage&)>& body,
                    const std::string& name = "Test Document", uint32_t version = 5)
{
    MemoryStorage memory;
    memory.openGrowing(kModeReadWrite, 256, 0.5f);
    {
        CompressedStorage storage;
        storage.attach(&memory, name, version, false);
        body(storage);
        EXPECT_EQ(storage.state(), kStateGood);
    } // the destructor ends the last chunk
    return Bytes(memory.data(), memory.data() + memory.position());
}

// A reader over a copy of a document.
struct Reader {
    Bytes bytes;
    MemoryStorage memory;
    CompressedStorage storage;

    explicit Reader(Bytes document, const std::string& name = "Test Document", uint32_t version = 5)
        : bytes(std::move(document))
    {
        memory.openBuffer(kModeRead, bytes.data(), bytes.size());
        storage.attach(&memory, name, version, false);
    }
    // Reads everything in pieces of the given size.
    Bytes readAll(size_t piece)
    {
        Bytes out;
        Bytes buffer(piece);
        for (;;) {
            const uint64_t got = storage.read(buffer.data(), piece);
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
            if (got < piece)
                return out;
        }
    }
};

// Four chunks: a large zlib one written in pieces, a stored one, an empty one, a small zlib one.
struct SampleDocument {
    Bytes info = sampleData(100000, 21);
    Bytes raw = randomData(300, 22);
    Bytes tail = sampleData(5000, 23);
    Bytes document;

    SampleDocument()
    {
        document = writeDocument([this](CompressedStorage& s) {
            s.beginChunk(fourCharCode("skip")); // replaced before anything is written
            s.beginChunk(kInfo);
            for (size_t at = 0; at < info.size(); at += 1000)
                EXPECT_EQ(s.write(info.data() + at, 1000), 1000u);
            s.beginChunk(kRaw);
            s.setCompression(kCompressionNone);
            s.write(raw.data(), raw.size());
            s.beginChunk(kEmpty);
            EXPECT_EQ(s.write(raw.data(), 0), 0u);
            s.beginChunk(kTail);
            s.setCompression(kCompressionZlib);
            s.write(tail.data(), tail.size());
        });
    }
    Bytes all() const
    {
        Bytes out = info;
        out.insert(out.end(), raw.begin(), raw.end());
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
};

uint32_t u32At(const Bytes& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

} // namespace

TEST(CompressedStorage, WritesTheDocumentLayout)
{
    const Bytes document = writeDocument(
        [](CompressedStorage& s) {
            s.beginChunk(kInfo);
            s.setCompression(kCompressionNone);
            s.write("hello", 5);
        },
        "Rack", 7);
    const Bytes hello{'h', 'e', 'l', 'l', 'o'};
    const Bytes expected =
        DocumentBuilder{}.header("Rack", 7).chunk(kInfo, kCompressionNone, hello, 5).bytes;
    EXPECT_EQ(document, expected);
    // The literal bytes of a little-endian document.
    const Bytes start{0x2D, 0x76, 0x6F, 0x2D, 0x02, 0x00, 0x00, 0x00, '#', 'O', 'V', '#'};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), document.begin()));
    EXPECT_EQ(std::string(document.begin() + 60, document.begin() + 64), "atad");
    EXPECT_EQ(std::string(document.begin() + 72, document.begin() + 76), "enon");
}

TEST(CompressedStorage, PythonReadsTheDocumentAndItsZlibChunksMatchZlib)
{
    const SampleDocument sample;
    writeFile(tempPath("doc.bin"), sample.document);
    writeFile(tempPath("info.bin"), sample.info);
    writeFile(tempPath("raw.bin"), sample.raw);
    writeFile(tempPath("empt.bin"), {});
    writeFile(tempPath("tail.bin"), sample.tail);
    const char* const script = R"(
import struct, sys, zlib
doc = open(sys.argv[1], 'rb').read()
tag, fmt, magic, name, version = struct.unpack_from('<4sI16s32sI', doc, 0)
if (tag, fmt, magic, name.rstrip(b'\0'), version) != (b'-vo-', 2, b'#OV#CS#Document#', b'Test Document', 5):
    sys.exit(2)
at = 60
ids = sys.argv[2].split(',')
for cid_expected, path in zip(ids, sys.argv[3:]):
    raw = open(path, 'rb').read()
    tag, fmt, cid, method, stored, size = struct.unpack_from('<4sI4s4sII', doc, at)
    at += 24
    payload = doc[at:at + stored]
    at += stored
    if tag != b'atad' or fmt != 2 or size != len(raw) or len(payload) != stored:
        sys.exit(3)
    if cid[::-1].decode() != cid_expected:
        sys.exit(4)
    if method == b'bilz' and stored:
        c = zlib.compressobj(9, zlib.DEFLATED, 15, 8)
        if payload != c.compress(raw) + c.flush() or zlib.decompress(payload) != raw:
            sys.exit(5)
    elif payload != raw:
        sys.exit(6)
sys.exit(0 if at == len(doc) else 7)
)";
    EXPECT_EQ(runPython(script, {tempPath("doc.bin"), "info,raw ,empt,tail", tempPath("info.bin"), tempPath("raw.bin"),
                                 tempPath("empt.bin"), tempPath("tail.bin")}),
              0);
}

TEST(CompressedStorage, ReadsAllChunksAsOneSequenceInAnyPieceSize)
{
    const SampleDocument sample;
    for (size_t piece : {size_t(1), size_t(7), size_t(4096), size_t(1) << 20}) {
        SCOPED_TRACE(piece);
        Reader reader(sample.document);
        EXPECT_EQ(reader.readAll(piece), sample.all());
        // Past the last chunk: nothing more, and no error.
        EXPECT_EQ(reader.storage.state(), kStateGood);
        EXPECT_EQ(reader.storage.tell(), static_cast<int64_t>(sample.all().size()));
    }
}

TEST(CompressedStorage, WalksChunkByChunk)
{
    const SampleDocument sample;
    Reader reader(sample.document);
    CompressedStorage& s = reader.storage;
    uint32_t version = 0;
    EXPECT_EQ(s.checkDocument(version), 1);
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(s.byteOrder(), CompressedStorage::kLittleEndian);

    // Read part of the first chunk, then skip the rest of it.
    EXPECT_EQ(s.chunkId(), kInfo);
    EXPECT_EQ(s.chunkSize(), sample.info.size());
    Bytes head(10);
    ASSERT_EQ(s.read(head.data(), 10), 10u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), sample.info.begin()));
    s.skipChunk();
    EXPECT_EQ(s.tell(), static_cast<int64_t>(sample.info.size()));

    // Skip without having looked at the chunk.
    s.skipChunk();
    EXPECT_EQ(s.chunkId(), kEmpty);
    EXPECT_EQ(s.chunkSize(), 0u);
    s.skipChunk();
    EXPECT_EQ(s.chunkId(), kTail);
    Bytes tail(sample.tail.size());
    ASSERT_EQ(s.read(tail.data(), tail.size()), tail.size());
    EXPECT_EQ(tail, sample.tail);

    EXPECT_EQ(s.chunkId(), kChunkIdNone);
    EXPECT_EQ(s.chunkSize(), 0u);
}

TEST(CompressedStorage, AttachingAndWritingNothingLeavesTheOuterStorageUntouched)
{
    MemoryStorage memory;
    memory.openOwned(kModeReadWrite, 0, 128);
    memory.write("abc", 3);
    {
        CompressedStorage storage;
        EXPECT_TRUE(storage.attach(&memory, "Test", 1, false));
        EXPECT_EQ(storage.mode(), kModeReadWrite);
    }
    EXPECT_EQ(memory.position(), 3u);
}

TEST(CompressedStorage, ReadsBigEndianDocuments)
{
    const Bytes text = sampleData(2000, 4);
    DocumentBuilder builder;
    builder.bigEndian = true;
    builder.header("Rack", 9)
        .chunk(kInfo, kCompressionNone, Bytes{1, 2, 3, 4}, 4)
        .chunk(kTail, kCompressionZlib, compress(text), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(std::string(builder.bytes.begin(), builder.bytes.begin() + 4), "-ov-");

    Reader reader(builder.bytes, "Rack", 9);
    EXPECT_EQ(reader.storage.byteOrder(), CompressedStorage::kBigEndian);
    uint32_t version = 0;
    EXPECT_EQ(reader.storage.checkDocument(version), 1);
    EXPECT_EQ(version, 9u);
    EXPECT_EQ(reader.storage.chunkId(), kInfo);
    Bytes expected{1, 2, 3, 4};
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(reader.readAll(333), expected);
    EXPECT_EQ(reader.storage.state(), kStateGood);
}

TEST(CompressedStorage, ReadsFirstFormatChunks)
{
    const Bytes text = sampleData(3000, 8);
    const Bytes packed = compress(text);
    DocumentBuilder builder;
    builder.header("Test Document", 5);
    // "-VO-", one-byte format 1 and three skipped bytes; flag 0 (stored).
    builder.raw("-VO-").u8(1).raw(Bytes{9, 9, 9}).u8(0).raw(Bytes{7, 7, 7}).u32(4).u32(4).raw("abcd");
    // "atad" with u32 format 1; flag 1 (zlib).
    builder.raw("atad").u32(1).u8(1).raw(Bytes{0, 0, 0}).u32(static_cast<uint32_t>(packed.size()));
    builder.u32(static_cast<uint32_t>(text.size())).raw(packed);
    // Big-endian "-OV-" in the same document: each tag decides its own order.
    builder.bigEndian = true;
    builder.raw("-OV-").u8(1).raw(Bytes{0, 0, 0}).u8(0).raw(Bytes{0, 0, 0}).u32(2).u32(2).raw("xy");

    {
        Reader reader(builder.bytes);
        CompressedStorage& s = reader.storage;
        EXPECT_EQ(s.chunkId(), kChunkIdGeneric);
        EXPECT_EQ(s.chunkSize(), 4u);
        s.skipChunk(); // over a 20-byte header and its payload
        EXPECT_EQ(s.chunkId(), kChunkIdGeneric);
        EXPECT_EQ(s.chunkSize(), text.size());
        s.skipChunk();
        EXPECT_EQ(s.chunkSize(), 2u);
        EXPECT_EQ(s.byteOrder(), CompressedStorage::kBigEndian);
        char xy[2];
        ASSERT_EQ(s.read(xy, 2), 2u);
        EXPECT_EQ(std::string(xy, 2), "xy");
        EXPECT_EQ(s.chunkId(), kChunkIdNone);
    }
    Reader reader(builder.bytes);
    Bytes expected{'a', 'b', 'c', 'd'};
    expected.insert(expected.end(), text.begin(), text.end());
    expected.insert(expected.end(), {'x', 'y'});
    EXPECT_EQ(reader.readAll(100), expected);
    EXPECT_EQ(reader.storage.state(), kStateGood);
}

TEST(CompressedStorage, ChecksTheDocumentHeader)
{
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    struct Case {
        const char* what;
        Bytes header;
        std::string expectedName;
        uint32_t highestVersion;
        int result;
        uint32_t version;
    };
    const Bytes chunk = DocumentBuilder{}.chunk(kInfo, kCompressionNone, Bytes{'x'}, 1).bytes;
    const Case cases[] = {
        {"ours", DocumentBuilder{}.header("Doc", 7).bytes, "Doc", 7, 1, 7},
        {"older version", DocumentBuilder{}.header("Doc", 3).bytes, "Doc", 7, 1, 3},
        {"newer version", DocumentBuilder{}.header("Doc", 8).bytes, "Doc", 7, -4, 8},
        {"another name", DocumentBuilder{}.header("Other", 7).bytes, "Doc", 7, -3, 7},
        {"another magic", DocumentBuilder{}.header("Doc", 7, 2, "#OV#CS#Documant#").bytes, "Doc", 7, -1, 0},
        {"unknown header format", DocumentBuilder{}.header("Doc", 7, 3).bytes, "Doc", 7, -2, 0},
        {"old header format", DocumentBuilder{}.header("Doc", 7, 1).bytes, "Doc", 7, 0, 0},
        {"name of 32 bytes", DocumentBuilder{}.header(name32, 7).bytes, name32, 7, 1, 7},
        {"name cut to 32 bytes", DocumentBuilder{}.header(name32, 7).bytes, name32 + "6789", 7, 1, 7},
        {"not a document (version untouched)", Bytes(40, 'z'), "Doc", 7, -1, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes document = c.header;
        document.insert(document.end(), chunk.begin(), chunk.end());
        Reader reader(document, c.expectedName, c.highestVersion);
        uint32_t version = 12345;
        EXPECT_EQ(reader.storage.checkDocument(version), c.result);
        EXPECT_EQ(version, c.version);
    }

    // A name of 32 bytes is written without terminator and still compares equal.
    const Bytes written = writeDocument([](CompressedStorage& s) { s.write("x", 1); }, name32, 2);
    EXPECT_EQ(std::string(written.begin() + 24, written.begin() + 56), name32);
    Reader reader(written, name32, 2);
    uint32_t version = 0;
    EXPECT_EQ(reader.storage.checkDocument(version), 1);
}

TEST(CompressedStorage, EmptyChunksAreStoredEmptyAndPassedOver)
{
    const Bytes document = writeDocument([](CompressedStorage& s) {
        s.beginChunk(kEmpty);
        s.write("", 0);
        s.beginChunk(kTail);
        s.write("xy", 2);
    });
    // The empty chunk: stored size 0 and uncompressed size 0.
    EXPECT_EQ(u32At(document, 60 + 8), kEmpty);
    EXPECT_EQ(u32At(document, 60 + 16), 0u);
    EXPECT_EQ(u32At(document, 60 + 20), 0u);
    Reader reader(document);
    EXPECT_EQ(reader.readAll(10), (Bytes{'x', 'y'}));
}

TEST(CompressedStorage, SeeksWalkTheDocumentFromItsStart)
{
    const SampleDocument sample;
    const Bytes all = sample.all();
    const int64_t rawStart = static_cast<int64_t>(sample.info.size());
    const int64_t tailStart = rawStart + static_cast<int64_t>(sample.raw.size());
    Reader reader(sample.document);
    CompressedStorage& s = reader.storage;
    struct Step {
        int64_t offset;
        int32_t origin;
        int64_t expected;
    };
    const Step steps[] = {
        {50000, kSeekStart, 50000},           // into the first chunk
        {60000, kSeekStart, 60000},           // forward inside the open chunk
        {1000, kSeekStart, 1000},             // backward: walks again
        {rawStart + 10, kSeekStart, rawStart + 10}, // past the open chunk
        {-20, kSeekCurrent, rawStart + 6},    // back across a chunk boundary
        {tailStart, kSeekStart, tailStart},   // exactly a chunk's start
        {0, kSeekStart, 0},
        {0, kSeekCurrent, 16},
        {5, kSeekEnd, 32},                    // ignored
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        s.seek(step.offset, step.origin);
        ASSERT_EQ(s.state(), kStateGood);
        ASSERT_EQ(s.tell(), step.expected);
        uint8_t piece[16];
        ASSERT_EQ(s.read(piece, 16), 16u);
        EXPECT_TRUE(std::equal(piece, piece + 16, all.begin() + step.expected));
    }

    // Past the end of the document, and before its start.
    s.seek(static_cast<int64_t>(all.size()) + 1, kSeekStart);
    EXPECT_EQ(s.state(), kStateError);
    Reader again(sample.document);
    again.storage.seek(-1, kSeekStart);
    EXPECT_EQ(again.storage.state(), kStateError);
}

TEST(CompressedStorage, RelativeSeekOfZeroEndsThePendingChunk)
{
    MemoryStorage memory;
    memory.openOwned(kModeReadWrite, 0, 128);
    CompressedStorage storage;
    storage.attach(&memory, "Test", 1, false);
    storage.setCompression(kCompressionNone);
    storage.write("abc", 3);
    EXPECT_EQ(memory.data()[60], 0); // header still a placeholder
    storage.seek(0, kSeekCurrent);
    EXPECT_EQ(storage.tell(), 3);
    EXPECT_EQ(storage.state(), kStateGood);
    EXPECT_EQ(std::string(memory.data() + 60, memory.data() + 64), "atad");
    EXPECT_EQ(memory.position(), 60u + 24u + 3u);
    const Bytes written(memory.data(), memory.data() + memory.position());
    EXPECT_EQ(u32At(written, 60 + 16), 3u);
    EXPECT_EQ(u32At(written, 60 + 20), 3u);
}

// Chunks whose data does not agree with their header put the storage in the error state
// instead of looking like the end of the document.
TEST(CompressedStorage, DamagedChunksSetTheErrorState)
{
    const Bytes text = sampleData(20000, 9);
    const Bytes packed = compress(text);
    const uint32_t size = static_cast<uint32_t>(text.size());
    auto document = [&](const Bytes& payload, uint32_t uncompressed, uint32_t method = kCompressionZlib) {
        return DocumentBuilder{}
            .header("Test Document", 5)
            .chunk(kInfo, method, payload, uncompressed)
            .chunk(kTail, kCompressionNone, Bytes{'e', 'n', 'd'}, 3)
            .bytes;
    };
    Bytes flipped = packed;
    flipped[packed.size() / 2] ^= 0x40;
    Bytes badCheck = packed;
    badCheck.back() ^= 0x01;
    Bytes sound = document(packed, size);
    Bytes cutShort(sound.begin(), sound.begin() + 60 + 24 + static_cast<long>(packed.size()) / 2);
    Bytes storedCut =
        DocumentBuilder{}.header("Test Document", 5).chunk(kRaw, kCompressionNone, text, size).bytes;
    storedCut.resize(storedCut.size() - 100);
    struct Case {
        const char* what;
        Bytes document;
    };
    const Case cases[] = {
        {"flipped bit in zlib data", document(flipped, size)},
        {"wrong check value", document(badCheck, size)},
        {"zlib data longer than the chunk says", document(packed, size - 10)},
        {"zlib data shorter than the chunk says", document(packed, size + 10)},
        {"zlib chunk cut short", cutShort},
        {"stored chunk cut short", storedCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t piece : {size_t(100), size_t(1) << 20}) {
            Reader reader(c.document);
            reader.readAll(piece);
            EXPECT_EQ(reader.storage.state(), kStateError);
        }
    }

    // An unknown method only ends the document.
    Reader reader(document(packed, size, fourCharCode("lzma")));
    EXPECT_TRUE(reader.readAll(100).empty());
    EXPECT_EQ(reader.storage.state(), kStateGood);
}

// The next chunk header is read where the payload ends, however far zlib read ahead.
TEST(CompressedStorage, NextChunkFollowsThePayloadWhereverZlibStopped)
{
    const Bytes text = sampleData(3000, 10);
    Bytes padded = compress(text);
    padded.resize(padded.size() + 40000, 0);
    const Bytes document = DocumentBuilder{}
                               .header("Test Document", 5)
                               .chunk(kInfo, kCompressionZlib, padded, static_cast<uint32_t>(text.size()))
                               .chunk(kTail, kCompressionNone, Bytes{'e', 'n', 'd'}, 3)
                               .bytes;
    Reader reader(document);
    Bytes expected = text;
    expected.insert(expected.end(), {'e', 'n', 'd'});
    EXPECT_EQ(reader.readAll(64), expected);
    EXPECT_EQ(reader.storage.state(), kStateGood);
}

// Bytes the outer storage does not take are reported through the error state.
TEST(CompressedStorage, WriteFailuresSetTheErrorState)
{
    struct Case {
        const char* what;
        uint32_t method;
        size_t dataSize;
        bool failsAtChunkEnd;
    };
    const Case cases[] = {
        {"stored chunk larger than the block", kCompressionNone, 1000, false},
        {"zlib output larger than the block", kCompressionZlib, 100000, false},
        {"zlib trailer does not fit", kCompressionZlib, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block(150);
        MemoryStorage memory;
        memory.openBuffer(kModeWrite, block.data(), block.size());
        CompressedStorage storage;
        storage.attach(&memory, "Test", 1, false);
        storage.setCompression(c.method);
        const Bytes data = randomData(c.dataSize, 3);
        const uint64_t accepted = storage.write(data.data(), data.size());
        if (c.failsAtChunkEnd) {
            EXPECT_EQ(accepted, data.size());
            EXPECT_EQ(storage.state(), kStateGood);
            storage.beginChunk(kTail);
        } else {
            EXPECT_LT(accepted, data.size());
        }
        EXPECT_EQ(storage.state(), kStateError);
        EXPECT_EQ(storage.write(data.data(), 1), 0u);
    }
}

#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"

#include "platform/Base64.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OVN::VLTR::DB;
using OVN::GP::IStorage;
using OVN::GP::MemoryStream;
using OVN::GP::Stream;
using OVN::VLTR::Guid;
namespace GP = OVN::GP;

namespace {

std::vector<uint8_t> bytesOf(const MemoryStream& stream)
{
    const GP::MemoryStorage& m = stream.memory();
    return std::vector<uint8_t>(m.data(), m.data() + m.position());
}

std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

void openForWriting(MemoryStream& stream, int32_t byteOrder = GP::kByteOrderNative)
{
    stream.memory().openOwned(GP::kModeReadWrite, 0, 128);
    stream.setByteOrder(byteOrder);
}

// A stream over a copy of the bytes, positioned at 0.
struct ReadStream {
    explicit ReadStream(std::vector<uint8_t> bytes, int32_t byteOrder = GP::kByteOrderNative) : data(std::move(bytes))
    {
        stream.memory().openBuffer(GP::kModeRead, data.data(), data.size());
        stream.setByteOrder(byteOrder);
    }
    int32_t position() { return stream.storage()->tell32(); }
    std::vector<uint8_t> data;
    MemoryStream stream;
};

void setU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    if (status != 0)
        out += "exit status " + std::to_string(status) + "\n";
    return out;
}

const Guid kGuid{0x6BA7B810u, 0x9DADu, 0x11D1u, {0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8}};
const std::string kText = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB8";

// The content of the system-written part of the layout file.
struct Content {
    uint8_t byte = 0;
    bool flag = false;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    float f = 0;
    std::string text, empty = "x", wide;
    uint32_t innerNumber = 0;
    std::string innerText;
    uint8_t raw[3] = {};
    uint32_t last = 0;
    Guid uuid;
};

Content sampleContent()
{
    Content c;
    c.byte = 200;
    c.flag = true;
    c.u16 = 0xBEEF;
    c.i16 = -2;
    c.u32 = 0xDEADBEEF;
    c.i32 = -7;
    c.f = -1.25f;
    c.text = kText;
    c.empty = "";
    c.wide = kText;
    c.innerNumber = 5;
    c.innerText = "in";
    c.raw[0] = 1, c.raw[1] = 2, c.raw[2] = 3;
    c.last = 9;
    c.uuid = kGuid;
    return c;
}

void writeContent(Stream& s, const Content& c)
{
    { ChunkBlockWrite empty(s, 3); }
    ChunkBlockWrite block(s, 1);
    block.write(c.byte);
    block.write(c.flag);
    block.write(c.u16);
    block.write(c.i16);
    block.write(c.u32);
    block.write(c.i32);
    block.write(c.f);
    block.write(c.text);
    block.write(c.empty);
    block.writeString(c.wide, &Stream::writeUtf16String);
    {
        ChunkBlockWrite inner(s, 2);
        inner.write(c.innerNumber);
        inner.write(c.innerText);
        inner.close();
    }
    s.writeBytes(c.raw, sizeof c.raw);
    block.write(c.last);
    block.close();
    writeUuidBlock(s, c.uuid);
}

Content readContent(Stream& s)
{
    Content c;
    {
        ChunkBlockRead empty(s);
        EXPECT_TRUE(empty.isValid());
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_EQ(empty.version(), 3);
    }
    {
        ChunkBlockRead block(s);
        EXPECT_EQ(block.version(), 1);
        EXPECT_EQ(block.count(), 11);
        block.read(c.byte);
        block.read(c.flag);
        block.read(c.u16);
        block.read(c.i16);
        block.read(c.u32);
        block.read(c.i32);
        block.read(c.f);
        EXPECT_TRUE(block.readString(c.text));
        EXPECT_TRUE(block.readString(c.empty));
        EXPECT_TRUE(block.readString(c.wide, &Stream::readUtf16String));
        {
            ChunkBlockRead inner(s);
            EXPECT_FALSE(inner.isEmpty());
            inner.read(c.innerNumber);
            EXPECT_TRUE(inner.readString(c.innerText));
            EXPECT_TRUE(inner.finish());
        }
        s.storage()->read(c.raw, sizeof c.raw);
        block.read(c.last);
        EXPECT_TRUE(block.finish());
    }
    EXPECT_TRUE(readUuidBlock(s, c.uuid));
    return c;
}

void expectSame(const Content& a, const Content& b)
{
    EXPECT_EQ(a.byte, b.byte);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.empty, b.empty);
    EXPECT_EQ(a.wide, b.wide);
    EXPECT_EQ(a.innerNumber, b.innerNumber);
    EXPECT_EQ(a.innerText, b.innerText);
    EXPECT_EQ(std::vector<uint8_t>(a.raw, a.raw + 3), std::vector<uint8_t>(b.raw, b.raw + 3));
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.uuid, b.uuid);
}

// Older and foreign headers, written byte by byte: a legacy block (count, end) holding a u32
// and a text, then blocks with the two other accepted magics and odd format words.
void appendForeignBlocks(MemoryStream& stream)
{
    Stream& s = stream;
    const int32_t legacyAt = s.storage()->tell32();
    s.writeUInt32(2);
    s.writeUInt32(0); // end, patched below
    s.writeUInt32(11);
    s.writeString("old");
    const int32_t legacyEnd = s.storage()->tell32();
    s.storage()->seek32(legacyAt + 4, GP::kSeekStart);
    s.writeUInt32(static_cast<uint32_t>(legacyEnd));
    s.storage()->seek32(legacyEnd, GP::kSeekStart);

    const int32_t altAt = s.storage()->tell32();
    s.writeUInt32(kChunkBlockMagicAlternate);
    s.writeUInt32(77);
    s.writeUInt32(4);
    s.writeUInt32(1);
    s.writeUInt32(static_cast<uint32_t>(altAt + 22));
    s.writeUInt16(3);

    const int32_t oldAt = s.storage()->tell32();
    s.writeUInt32(kChunkBlockMagicOld);
    s.writeUInt32(0);
    s.writeUInt32(5);
    s.writeUInt32(1);
    s.writeUInt32(static_cast<uint32_t>(oldAt + 24));
    s.writeUInt32(static_cast<uint32_t>(-1));
}

void readForeignBlocks(Stream& s)
{
    const int32_t legacyAt = s.storage()->tell32();
    {
        ChunkBlockRead legacy(s);
        EXPECT_TRUE(legacy.isValid());
        EXPECT_EQ(legacy.version(), 0);
        EXPECT_EQ(legacy.count(), 2);
        EXPECT_EQ(legacy.startPosition(), legacyAt + 8);
        uint32_t number = 0;
        std::string text;
        legacy.read(number);
        EXPECT_TRUE(legacy.readString(text));
        EXPECT_EQ(number, 11u);
        EXPECT_EQ(text, "old");
    }
    {
        ChunkBlockRead alternate(s);
        EXPECT_TRUE(alternate.isValid());
        EXPECT_EQ(alternate.version(), 4);
        uint16_t value = 0;
        alternate.read(value);
        EXPECT_EQ(value, 3);
    }
    {
        ChunkBlockRead old(s);
        EXPECT_TRUE(old.isValid());
        EXPECT_EQ(old.version(), 5);
        int32_t value = 0;
        old.read(value);
        EXPECT_EQ(value, -1);
    }
}

} // namespace

TEST(ChunkBlockWrite, ByteLayouts)
{
    struct Case {
        const char* name;
        int32_t byteOrder;
        void (*write)(Stream&);
        const char* bytes;
    };
    const Case cases[] = {
        {"empty block", GP::kByteOrderNative, [](Stream& s) { ChunkBlockWrite b(s, 0); },
         "62 63 54 D6 02 00 00 00 00 00 00 00 00 00 00 00 14 00 00 00"},
        {"one u32 field", GP::kByteOrderNative, [](Stream& s) { ChunkBlockWrite b(s, 1); b.write(int32_t(7)); },
         "62 63 54 D6 02 00 00 00 01 00 00 00 01 00 00 00 18 00 00 00 07 00 00 00"},
        {"one u32 field, swapped order", GP::kByteOrderSwapped,
         [](Stream& s) { ChunkBlockWrite b(s, 1); b.write(int32_t(7)); },
         "D6 54 63 62 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00 18 00 00 00 07"},
        {"text fields", GP::kByteOrderNative,
         [](Stream& s) {
             ChunkBlockWrite b(s, -1);
             b.write(std::string("ab"));
             b.writeString("\xC3\xA9", &Stream::writeUtf16String);
         },
         "62 63 54 D6 02 00 00 00 FF FF FF FF 02 00 00 00 20 00 00 00 02 00 00 00 61 62 01 00 00 00 E9 00"},
        {"nested block is not counted", GP::kByteOrderNative,
         [](Stream& s) {
             ChunkBlockWrite outer(s, 1);
             outer.write(uint8_t(1));
             { ChunkBlockWrite inner(s, 2); }
             outer.write(true);
         },
         "62 63 54 D6 02 00 00 00 01 00 00 00 02 00 00 00 2A 00 00 00 01 "
         "62 63 54 D6 02 00 00 00 02 00 00 00 00 00 00 00 29 00 00 00 01"},
        {"identifier block", GP::kByteOrderNative, [](Stream& s) { writeUuidBlock(s, kGuid); },
         "62 63 54 D6 02 00 00 00 01 00 00 00 0B 00 00 00 24 00 00 00 10 B8 A7 6B AD 9D D1 11 "
         "80 B4 00 C0 4F D4 30 C8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        openForWriting(stream, c.byteOrder);
        c.write(stream);
        EXPECT_EQ(bytesOf(stream), hex(c.bytes));
    }
}

// The layout as an independent reader sees it: Python's struct over the file we write, in
// both byte orders. The reader checks each block's stored count and end against what it holds.
TEST(ChunkBlock, LayoutMatchesPythonStructReader)
{
    const std::string expected =
        "block at=0 magic=d6546362 format=2 version=3 count=0 end=20 payload=20\n"
        "}\n"
        "block at=20 magic=d6546362 format=2 version=1 count=11 end=135 payload=40\n"
        "u8 200\n"
        "u8 1\n"
        "u16 48879\n"
        "i16 -2\n"
        "u32 3735928559\n"
        "i32 -7\n"
        "f32 -1.25\n"
        "s8 \"" + kText + "\"\n"
        "s8 \"\"\n"
        "s16 \"" + kText + "\"\n"
        "block at=98 magic=d6546362 format=2 version=2 count=2 end=128 payload=118\n"
        "u32 5\n"
        "s8 \"in\"\n"
        "}\n"
        "raw 010203\n"
        "u32 9\n"
        "}\n"
        "block at=135 magic=d6546362 format=2 version=1 count=11 end=171 payload=155\n"
        "u32 1806153744\n"
        "u16 40365\n"
        "u16 4561\n"
        "u8 128\nu8 180\nu8 0\nu8 192\nu8 79\nu8 212\nu8 48\nu8 200\n"
        "}\n"
        "legacy at=171 count=2 end=190 payload=179\n"
        "u32 11\n"
        "s8 \"old\"\n"
        "}\n"
        "block at=190 magic=56546362 format=77 version=4 count=1 end=212 payload=210\n"
        "u16 3\n"
        "}\n"
        "block at=212 magic=deadbeef format=0 version=5 count=1 end=236 payload=232\n"
        "i32 -1\n"
        "}\n"
        "eof\n";
    const std::string layout = "{ } { u8 u8 u16 i16 u32 i32 f32 s8 s8 s16 { u32 s8 } raw:3 u32 } "
                               "{ u32 u16 u16 u8 u8 u8 u8 u8 u8 u8 u8 } { u32 s8 } { u16 } { i32 }";
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "chunk_layout.bin";
    for (int32_t order : {GP::kByteOrderNative, GP::kByteOrderSwapped}) {
        SCOPED_TRACE(order);
        MemoryStream stream;
        openForWriting(stream, order);
        writeContent(stream, sampleContent());
        appendForeignBlocks(stream);
        const std::vector<uint8_t> bytes = bytesOf(stream);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const std::string command = std::string("PYTHONIOENCODING=utf-8 ") + VT_PYTHON + " " + VT_SOURCE_DIR +
            "/tests/tools/chunk_block_reader.py " + (order == GP::kByteOrderNative ? "" : "--big ") +
            file.string() + " '" + layout + "' 2>&1";
        EXPECT_EQ(run(command), expected);

        // Our reader over the same bytes.
        ReadStream in(bytes, order);
        expectSame(readContent(in.stream), sampleContent());
        readForeignBlocks(in.stream);
        EXPECT_EQ(in.position(), static_cast<int32_t>(bytes.size()));
    }
}

// Read back and written again, a chunk is the same bytes.
TEST(ChunkBlock, RoundTripIsByteIdentical)
{
    for (int32_t order : {GP::kByteOrderNative, GP::kByteOrderSwapped}) {
        SCOPED_TRACE(order);
        MemoryStream first;
        openForWriting(first, order);
        writeContent(first, sampleContent());
        const std::vector<uint8_t> bytes = bytesOf(first);

        ReadStream in(bytes, order);
        const Content content = readContent(in.stream);
        MemoryStream second;
        openForWriting(second, order);
        writeContent(second, content);
        EXPECT_EQ(bytesOf(second), bytes);
    }
}

// Readers that know fewer or more fields than a block holds.
TEST(ChunkBlockRead, FieldCountTolerance)
{
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite five(stream, 1);
        for (int32_t i = 1; i <= 5; ++i)
            five.write(i);
    }
    {
        ChunkBlockWrite two(stream, 1);
        two.write(int32_t(10));
        two.write(int32_t(20));
    }
    writeUuidBlock(stream, kGuid);
    ReadStream in(bytesOf(stream));
    {
        ChunkBlockRead block(in.stream);
        int32_t a = 0, b = 0;
        block.read(a);
        block.read(b);
        EXPECT_EQ(a + b, 3);
    }
    EXPECT_EQ(in.position(), 40);
    {
        ChunkBlockRead block(in.stream);
        int32_t values[5] = {-1, -1, -1, -1, -1};
        for (int32_t& v : values)
            block.read(v);
        EXPECT_EQ(std::vector<int32_t>(values, values + 5), (std::vector<int32_t>{10, 20, -1, -1, -1}));
        EXPECT_TRUE(block.isValid());
    }
    Guid uuid;
    EXPECT_TRUE(readUuidBlock(in.stream, uuid));
    EXPECT_EQ(uuid, kGuid);
}

// A count that claims more fields than were written: the field at exactly the end position
// is still read (from whatever follows), the next is not, and the reader returns to the end.
TEST(ChunkBlockRead, FieldAtExactlyTheEndIsRead)
{
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite block(stream, 1);
        block.write(uint32_t(1));
    }
    stream.writeUInt32(0xCAFE);
    stream.writeUInt32(0xF00D);
    std::vector<uint8_t> bytes = bytesOf(stream);
    setU32(bytes, 12, 3); // count 3, payload still 4 bytes
    ReadStream in(bytes);
    {
        ChunkBlockRead block(in.stream);
        uint32_t a = 0, b = 0, c = 7;
        block.read(a);
        block.read(b);
        block.read(c);
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 0xCAFEu);
        EXPECT_EQ(c, 7u);
        EXPECT_TRUE(block.finish());
        EXPECT_EQ(in.position(), 24);
    }
    EXPECT_EQ(in.position(), 24);
}

// Optional nested blocks written empty are skipped with isEmpty.
TEST(ChunkBlockRead, EmptyNestedBlock)
{
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite outer(stream, 1);
        outer.write(uint8_t(4));
        { ChunkBlockWrite optional(stream, 1); }
        outer.write(uint8_t(5));
    }
    ReadStream in(bytesOf(stream));
    ChunkBlockRead outer(in.stream);
    EXPECT_EQ(outer.count(), 2);
    uint8_t a = 0, b = 0;
    outer.read(a);
    {
        ChunkBlockRead optional(in.stream);
        EXPECT_TRUE(optional.isEmpty());
        EXPECT_TRUE(optional.finish());
    }
    outer.read(b);
    EXPECT_EQ(a + b, 9);
    EXPECT_EQ(outer.endPosition(), 42);
}

TEST(ChunkBlockWrite, Failures)
{
    // No storage at all.
    Stream bare;
    EXPECT_THROW(ChunkBlockWrite(bare, 1), ChunkBlockError);

    // A fixed buffer too small for a field.
    uint8_t small[22] = {};
    MemoryStream fixed;
    fixed.memory().openBuffer(GP::kModeReadWrite, small, sizeof small);
    {
        ChunkBlockWrite block(fixed, 1);
        block.write(uint8_t(1));
        EXPECT_THROW(block.write(uint32_t(2)), ChunkBlockError);
    } // the destructor's close fails quietly

    // Raw bytes that did not fit: closing reports it and leaves the header unpatched, although
    // the seeks of closing would set the storage good again.
    uint8_t buffer[40] = {};
    MemoryStream raw;
    raw.memory().openBuffer(GP::kModeReadWrite, buffer, sizeof buffer);
    ChunkBlockWrite block(raw, 1);
    block.write(uint8_t(1));
    raw.writeBytes(std::string(64, 'r').data(), 64);
    EXPECT_THROW(block.close(), ChunkBlockError);
    EXPECT_EQ(std::vector<uint8_t>(buffer + 12, buffer + 20), std::vector<uint8_t>(8, 0));
    EXPECT_NO_THROW(block.close()); // once only
}

// A stream that a reader sets to the swapped order reads the same layout big-endian.
TEST(ChunkBlockRead, SwappedOrder)
{
    ReadStream in(hex("D6 54 63 62 00 00 00 02 00 00 00 09 00 00 00 01 00 00 00 18 12 34 56 78"),
                  GP::kByteOrderSwapped);
    ChunkBlockRead block(in.stream);
    uint32_t value = 0;
    block.read(value);
    EXPECT_EQ(block.version(), 9);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_TRUE(block.isValid());
}

// Damaged blocks: refused, and left only forward, to the nearest sound end.
TEST(ChunkBlockRead, DamagedBlocks)
{
    // Layout: outer block (version 1) at 0 holding a u32 field and a nested block at 24 whose
    // header words are damaged below; the nested block holds a text "abc"; a trailing sibling
    // block follows the outer one.
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite outer(stream, 1);
        outer.write(uint32_t(1));
        {
            ChunkBlockWrite inner(stream, 1);
            inner.write(std::string("abc"));
        }
        stream.writeBytes("pad", 3);
    }
    { ChunkBlockWrite sibling(stream, 2); }
    const std::vector<uint8_t> good = bytesOf(stream);
    ASSERT_EQ(good.size(), 24u + 27u + 3u + 20u);
    const int32_t innerAt = 24, innerEnd = 51, outerEnd = 54;

    struct Case {
        const char* name;
        size_t offset; // header word to overwrite (from the nested block's start)
        uint32_t value;
        bool textTooLong; // damage in the text's length word instead of the header
        int32_t leftAt;   // where the nested reader leaves the stream
    };
    const Case cases[] = {
        {"end before payload", 16, 10, false, outerEnd},
        {"end zero", 16, 0, false, outerEnd},
        {"end past the enclosing block", 16, outerEnd + 10, false, outerEnd},
        {"end past the storage", 16, 0x7FFFFF00, false, outerEnd},
        {"negative end", 16, 0x80000000u, false, outerEnd},
        {"huge count", 12, 0x7FFFFFFF, false, innerEnd},
        {"more fields than payload bytes", 12, 8, false, innerEnd},
        {"text longer than the block", 20, 8, true, innerEnd},
        {"huge text", 20, 0xFFFFFFF0u, true, innerEnd},
        {"text past both blocks, within the storage", 20, 26, true, innerEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        setU32(bytes, innerAt + c.offset, c.value);
        for (bool utf16 : {false, true}) {
            ReadStream in(bytes);
            {
                ChunkBlockRead outer(in.stream);
                uint32_t first = 0;
                outer.read(first);
                {
                    ChunkBlockRead inner(in.stream);
                    std::string text = "default";
                    const bool read = inner.readString(text, utf16 ? &Stream::readUtf16String : &Stream::readString);
                    EXPECT_FALSE(read);
                    EXPECT_FALSE(inner.isValid());
                    EXPECT_EQ(text, "default");
                    EXPECT_FALSE(inner.finish());
                    EXPECT_EQ(in.position(), c.leftAt);
                }
                EXPECT_EQ(in.position(), c.leftAt);
                EXPECT_TRUE(outer.finish());
            }
            EXPECT_EQ(in.position(), outerEnd);
            ChunkBlockRead sibling(in.stream);
            EXPECT_TRUE(sibling.isValid());
            EXPECT_EQ(sibling.version(), 2);
        }
    }
}

// Bad input at the top level: every reader leaves the stream further on than it found it,
// so a loop over blocks ends.
TEST(ChunkBlockRead, ReaderLoopsAlwaysAdvance)
{
    const char* inputs[] = {
        "62 63 54 D6 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00", // end 0 at the start
        "00 00 00 00 00 00 00 00 00 00 00 00",                          // legacy, end 0
        "62 63 54 D6 02 00 00 00",                                      // header cut short
        "05 00 00 00 FF FF FF 7F 01 02",                                // legacy, end far away
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        ReadStream in(hex(input));
        int blocks = 0;
        while (in.stream.storage()->good() && in.stream.storage()->remaining() > 0 && blocks < 100) {
            const int32_t before = in.position();
            {
                ChunkBlockRead block(in.stream);
                uint32_t value = 0;
                block.read(value);
                EXPECT_FALSE(block.isValid());
            }
            EXPECT_GT(in.position(), before);
            ++blocks;
        }
        EXPECT_LT(blocks, 100);
    }
}

TEST(ChunkBlockRead, HeaderOfAnyKindNeverThrows)
{
    Stream bare;
    ChunkBlockRead noStorage(bare);
    EXPECT_FALSE(noStorage.isValid());
    uint32_t value = 5;
    noStorage.read(value);
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(noStorage.finish());

    ReadStream negative(hex("00 00 00 80 08 00 00 00"));
    ChunkBlockRead legacy(negative.stream);
    EXPECT_FALSE(legacy.isValid()); // first word at or above 0x80000000: negative count
}

// Identifier texts: Python's uuid module gives the little-endian field layout (bytes_le) and
// base64 the text, with and without leading bytes.
TEST(UuidBytes, DecodesIdentifierTexts)
{
    const std::string texts = run(std::string(VT_PYTHON) +
        " -c \"import base64,uuid; b=uuid.UUID('6ba7b810-9dad-11d1-80b4-00c04fd430c8').bytes_le; "
        "[print(base64.b64encode(p + b).decode()) for p in (b'', b'abcd', b'12345678')]\"");
    std::vector<std::string> lines;
    for (size_t start = 0, nl; (nl = texts.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(texts.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 3u) << texts;
    EXPECT_EQ(lines[0].size(), 24u);
    EXPECT_EQ(lines[1].size(), 28u);
    EXPECT_EQ(lines[2].size(), 32u);
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        uint8_t buffer[kUuidTextBufferSize] = {};
        const std::vector<uint8_t> decoded = GP::base64Decode(text.data(), text.size());
        std::copy(decoded.begin(), decoded.end(), buffer);
        Guid uuid;
        EXPECT_TRUE(readUuidBytes(uuid, buffer, text.size()));
        EXPECT_EQ(uuid, kGuid);
    }

    // Too short to hold an identifier: nothing changes.
    uint8_t buffer[kUuidTextBufferSize] = {1, 2, 3};
    Guid uuid = kGuid;
    EXPECT_FALSE(readUuidBytes(uuid, buffer, 20));
    EXPECT_EQ(uuid, kGuid);
}

// Identifier blocks with fewer fields keep the rest of the identifier.
TEST(UuidBlock, MissingFieldsKeepTheirPart)
{
    MemoryStream stream;
    openForWriting(stream);
    {
        ChunkBlockWrite block(stream, 7);
        block.write(uint32_t(0x11223344));
        block.write(uint16_t(0x5566));
    }
    ReadStream in(bytesOf(stream));
    Guid uuid = kGuid;
    EXPECT_TRUE(readUuidBlock(in.stream, uuid));
    Guid expected = kGuid;
    expected.data1 = 0x11223344;
    expected.data2 = 0x5566;
    EXPECT_EQ(uuid, expected);
    EXPECT_EQ(in.position(), 26);
}

#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytesOf(const MemoryStream& stream)
{
    const MemoryStorage& m = stream.memory();
    return std::vector<uint8_t>(m.data(), m.data() + m.position());
}

std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(Stream, ByteLayouts)
{
    struct Case {
        const char* name;
        int32_t byteOrder;
        void (*write)(Stream&);
        const char* bytes;
    };
    const Case cases[] = {
        {"u32 big", kByteOrderSwapped, [](Stream& s) { s.writeUInt32(0x01020304); }, "01 02 03 04"},
        {"u32 little", kByteOrderNative, [](Stream& s) { s.writeUInt32(0x01020304); }, "04 03 02 01"},
        {"u16 big", kByteOrderSwapped, [](Stream& s) { s.writeUInt16(0xABCD); }, "AB CD"},
        {"u64 big", kByteOrderSwapped, [](Stream& s) { s.writeUInt64(0x0102030405060708ull); },
         "01 02 03 04 05 06 07 08"},
        {"float little", kByteOrderNative, [](Stream& s) { s.writeFloat(1.0f); }, "00 00 80 3F"},
        {"float big", kByteOrderSwapped, [](Stream& s) { s.writeFloat(-2.5f); }, "C0 20 00 00"},
        {"byte", kByteOrderSwapped, [](Stream& s) { s.writeUInt8(0x7F); }, "7F"},
        {"bytes never swapped", kByteOrderSwapped, [](Stream& s) { s.writeBytes("\x01\x02", 2); }, "01 02"},
        {"string", kByteOrderNative, [](Stream& s) { s.writeString("abc"); }, "03 00 00 00 61 62 63"},
        {"string big", kByteOrderSwapped, [](Stream& s) { s.writeString("abc"); }, "00 00 00 03 61 62 63"},
        {"empty string", kByteOrderNative, [](Stream& s) { s.writeString(""); }, "00 00 00 00"},
        {"utf16 big", kByteOrderSwapped, [](Stream& s) { s.writeUtf16String("\xC3\xA9"); }, "00 00 00 01 00 E9"},
        {"utf16 little", kByteOrderNative, [](Stream& s) { s.writeUtf16String("\xC3\xA9"); }, "01 00 00 00 E9 00"},
        {"utf16 pair", kByteOrderNative, [](Stream& s) { s.writeUtf16String("\xF0\x9F\x8E\xB8"); },
         "02 00 00 00 3C D8 B8 DF"},
        {"utf16 empty", kByteOrderNative, [](Stream& s) { s.writeUtf16String(""); }, "00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        stream.memory().openOwned(kModeReadWrite, 0, 128);
        stream.setByteOrder(c.byteOrder);
        c.write(stream);
        EXPECT_EQ(bytesOf(stream), hex(c.bytes));
    }
}

// Python's struct module as the outside reference for the packed layout.
TEST(Stream, MatchesPythonStruct)
{
    MemoryStream stream;
    stream.memory().openOwned(kModeReadWrite, 0, 128);
    stream.setByteOrder(kByteOrderSwapped);
    stream.writeUInt8(200);
    stream.writeUInt16(0x1234);
    stream.writeUInt32(0xDEADBEEF);
    stream.writeUInt64(0x0102030405060708ull);
    stream.writeFloat(3.25f);
    stream.writeString("xyz");
    std::string ours;
    for (uint8_t b : bytesOf(stream)) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        ours += digits;
    }
    const std::string command = std::string(VT_PYTHON) +
        " -c \"import struct,sys; sys.stdout.write(struct.pack('>BHIQfI3s', 200, 0x1234, 0xDEADBEEF, "
        "0x0102030405060708, 3.25, 3, b'xyz').hex())\"";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    EXPECT_EQ(std::string(buffer, got), ours);
}

TEST(Stream, RoundTripInBothOrders)
{
    for (int32_t order : {kByteOrderNative, kByteOrderSwapped}) {
        SCOPED_TRACE(order);
        MemoryStream stream;
        stream.memory().openGrowing(kModeReadWrite, 4, 0.5f);
        stream.setByteOrder(order);
        stream.writeUInt8(0xFE);
        stream.writeUInt16(0xBEEF);
        stream.writeUInt32(0x89ABCDEF);
        stream.writeUInt64(0xFEDCBA9876543210ull);
        stream.writeFloat(-0.15625f);
        stream.writeString(std::string("a\0b", 3));
        stream.writeUtf16String("Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xB8");
        stream.writeString("");
        stream.writeUtf16String("");
        stream.memory().seek(0, kSeekStart);
        EXPECT_EQ(stream.readUInt8(), 0xFE);
        EXPECT_EQ(stream.readUInt16(), 0xBEEF);
        EXPECT_EQ(stream.readUInt32(), 0x89ABCDEFu);
        EXPECT_EQ(stream.readUInt64(), 0xFEDCBA9876543210ull);
        EXPECT_EQ(stream.readFloat(), -0.15625f);
        EXPECT_EQ(stream.readString(), std::string("a\0b", 3));
        EXPECT_EQ(stream.readUtf16String(), "Gr\xC3\xBC\xC3\x9F \xF0\x9F\x8E\xB8");
        EXPECT_EQ(stream.readString(), "");
        EXPECT_EQ(stream.readUtf16String(), "");
        EXPECT_TRUE(stream.storage()->good());
    }
}

TEST(Stream, ShortAndDamagedReads)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::string (*read)(Stream&);
        std::string expected;
        int32_t state;
    };
    const Case cases[] = {
        {"string count beyond data", "05 00 00 00 61 62", [](Stream& s) { return s.readString(); }, "", kStateError},
        {"utf16 count beyond data", "03 00 00 00 41 00 42 00", [](Stream& s) { return s.readUtf16String(); }, "",
         kStateError},
        {"huge count", "F0 FF FF FF 61", [](Stream& s) { return s.readString(); }, "", kStateError},
        {"count cut short", "01 00", [](Stream& s) { return s.readString(); }, "", kStateError},
        {"lone surrogate skipped", "03 00 00 00 41 00 00 D8 42 00", [](Stream& s) { return s.readUtf16String(); },
         "AB", kStateEnd},
        {"exact fit", "02 00 00 00 68 69", [](Stream& s) { return s.readString(); }, "hi", kStateEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = hex(c.bytes);
        MemoryStream stream;
        stream.memory().openBuffer(kModeRead, data.data(), data.size());
        EXPECT_EQ(c.read(stream), c.expected);
        EXPECT_EQ(stream.storage()->state(), c.state);
    }
}

TEST(Stream, TypedReadPastTheEndGivesZero)
{
    uint8_t data[3] = {1, 2, 3};
    MemoryStream stream;
    stream.memory().openBuffer(kModeRead, data, sizeof data);
    EXPECT_EQ(stream.readUInt32(), 0u);
    EXPECT_EQ(stream.storage()->state(), kStateError);
    EXPECT_EQ(stream.readUInt8(), 0u); // sticky error
}

TEST(Stream, CanHold)
{
    uint8_t data[8] = {};
    MemoryStream stream;
    stream.memory().openBuffer(kModeRead, data, sizeof data);
    stream.memory().seek(3, kSeekStart);
    EXPECT_TRUE(stream.canHold(5));
    EXPECT_FALSE(stream.canHold(6));
    Stream detached(nullptr);
    EXPECT_FALSE(detached.canHold(0));
    EXPECT_EQ(detached.readString(), "");
}

TEST(FileStream, WriteThenReadBack)
{
    std::string dir = (fs::path(::testing::TempDir()) / "fstreamXXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::u16string path = utf8ToWide(dir + "/chunk.bin");
    {
        FileStream stream;
        ASSERT_TRUE(stream.open(path, kModeWrite));
        stream.setByteOrder(kByteOrderSwapped);
        stream.writeUInt32(0x01020304);
        stream.writeUtf16String("\xC3\xA9t\xC3\xA9");
        stream.close();
        EXPECT_EQ(stream.storage(), &stream.file());
        EXPECT_EQ(stream.file().state(), kStateClosed);
    }
    EXPECT_EQ(fs::file_size(dir + "/chunk.bin"), 14u);
    FileStream stream;
    ASSERT_TRUE(stream.open(path, kModeRead));
    stream.setByteOrder(kByteOrderSwapped);
    // The size idiom of file readers: seek to the end, take the position, seek back.
    stream.storage()->seek32(0, kSeekEnd);
    EXPECT_EQ(stream.storage()->tell32(), 14);
    stream.storage()->seek32(0, kSeekStart);
    EXPECT_EQ(stream.readUInt32(), 0x01020304u);
    EXPECT_EQ(stream.readUtf16String(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(stream.readString(), ""); // nothing left
    EXPECT_EQ(stream.storage()->state(), kStateError);
    fs::remove_all(dir);
}

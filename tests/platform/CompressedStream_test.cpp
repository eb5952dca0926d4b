#include "platform/MemoryStream.h"
#include "platform/compression/CompressedFileStream.h"
#include "platform/compression/CompressedMemoryStream.h"

#include "CompressionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace OVN::GP;
using namespace compression_test;

namespace {

const char* const kName = "#OV#SoundShell#Sound#";
constexpr uint32_t kVersion = 325;
constexpr uint32_t kInfo = fourCharCode("info");
constexpr uint32_t kData = fourCharCode("data");

void writeTypedValues(Stream& s)
{
    s.writeUInt8(200);
    s.writeUInt16(0x1234);
    s.writeUInt32(0xDEADBEEF);
    s.writeUInt64(0x0102030405060708ull);
    s.writeFloat(3.25f);
    s.writeString("xyz");
    s.writeUtf16String("\xC3\xA9t\xC3\xA9");
}

void expectTypedValues(Stream& s)
{
    EXPECT_EQ(s.readUInt8(), 200);
    EXPECT_EQ(s.readUInt16(), 0x1234);
    EXPECT_EQ(s.readUInt32(), 0xDEADBEEF);
    EXPECT_EQ(s.readUInt64(), 0x0102030405060708ull);
    EXPECT_EQ(s.readFloat(), 3.25f);
    EXPECT_EQ(s.readString(), "xyz");
    EXPECT_EQ(s.readUtf16String(), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(s.storage()->state(), kStateGood);
}

} // namespace

TEST(CompressedFileStream, RoundTripsTypedValuesAndPythonAgreesOnTheirBytes)
{
    const std::string path = tempPath("sound.bin");
    const Bytes block = sampleData(80000, 31);
    CompressedFileStream out;
    ASSERT_TRUE(out.open(utf16Path(path), kModeWrite, kName, kVersion));
    out.compressedStorage().beginChunk(kInfo);
    writeTypedValues(out);
    out.compressedStorage().beginChunk(kData);
    out.writeBytes(block.data(), block.size());
    out.close();

    // The first chunk holds the values in little-endian order.
    const char* const script = R"(
import struct, sys, zlib
doc = open(sys.argv[1], 'rb').read()
stored = struct.unpack_from('<I', doc, 60 + 16)[0]
payload = zlib.decompress(doc[84:84 + stored])
expected = struct.pack('<BHIQfI3sI', 200, 0x1234, 0xDEADBEEF, 0x0102030405060708, 3.25, 3, b'xyz', 3) + 'été'.encode('utf-16-le')
sys.exit(0 if payload == expected else 1)
)";
    EXPECT_EQ(runPython(script, {path}), 0);

    CompressedFileStream in;
    for (int round = 0; round < 2; ++round) { // the stream can be opened again
        SCOPED_TRACE(round);
        ASSERT_TRUE(in.open(utf16Path(path), kModeRead, kName, kVersion));
        uint32_t version = 0;
        EXPECT_EQ(in.compressedStorage().checkDocument(version), 1);
        EXPECT_EQ(version, kVersion);
        EXPECT_EQ(in.byteOrder(), kByteOrderNative);
        EXPECT_EQ(in.compressedStorage().chunkId(), kInfo);
        expectTypedValues(in);
        EXPECT_EQ(in.compressedStorage().chunkId(), kData);
        Bytes back(block.size());
        ASSERT_EQ(in.storage()->read(back.data(), back.size()), back.size());
        EXPECT_EQ(back, block);
        in.close();
        EXPECT_EQ(in.storage(), &in.compressedStorage());
    }
}

TEST(CompressedFileStream, EndsTheLastChunkWhenDestroyedOrOpenedAgain)
{
    const std::string first = tempPath("first.bin");
    const std::string second = tempPath("second.bin");
    {
        CompressedFileStream out;
        ASSERT_TRUE(out.open(utf16Path(first), kModeWrite, kName, kVersion));
        out.writeUInt32(41);
        // Opening another file ends the document in the first one.
        ASSERT_TRUE(out.open(utf16Path(second), kModeWrite, kName, kVersion));
        out.writeUInt32(42);
    }
    for (auto [path, value] : {std::pair{first, 41u}, std::pair{second, 42u}}) {
        CompressedFileStream in;
        ASSERT_TRUE(in.open(utf16Path(path), kModeRead, kName, kVersion));
        EXPECT_EQ(in.readUInt32(), value);
        EXPECT_EQ(in.storage()->state(), kStateGood);
    }
}

TEST(CompressedFileStream, OpenFailsOnFilesThatAreNotDocuments)
{
    struct Case {
        const char* what;
        const char* content; // null: no file
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"other data", "just some text, not a document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tempPath("notadoc.bin");
        std::remove(path.c_str());
        if (c.content)
            writeFile(path, Bytes(c.content, c.content + std::char_traits<char>::length(c.content)));
        CompressedFileStream in;
        EXPECT_FALSE(in.open(utf16Path(path), kModeRead, kName, kVersion));
        EXPECT_EQ(in.readUInt32(), 0u);
    }
}

TEST(CompressedMemoryStream, WritesAndReadsADocumentInsideAnotherStream)
{
    MemoryStream source;
    source.memory().openGrowing(kModeReadWrite, 64, 0.5f);
    source.writeUInt32(0xCAFE); // the document starts after this
    {
        CompressedMemoryStream out;
        ASSERT_TRUE(out.open(source, kName, kVersion));
        out.compressedStorage().beginChunk(kInfo);
        writeTypedValues(out);
    }
    EXPECT_TRUE(source.memory().isOpen());
    const uint64_t end = source.memory().position();
    source.writeUInt32(0xF00D); // and other data follows it

    source.memory().seek(4, kSeekStart);
    CompressedMemoryStream in;
    ASSERT_TRUE(in.open(source, kName, kVersion));
    uint32_t version = 0;
    EXPECT_EQ(in.compressedStorage().checkDocument(version), 1);
    in.setByteOrder(in.compressedStorage().byteOrder());
    expectTypedValues(in);
    // The data after the document is not a chunk: the document ends without error.
    EXPECT_EQ(in.compressedStorage().chunkId(), kChunkIdNone);
    EXPECT_EQ(in.compressedStorage().state(), kStateGood);
    in.close();
    source.memory().seek(static_cast<int64_t>(end), kSeekStart);
    EXPECT_EQ(source.readUInt32(), 0xF00Du);
}

TEST(CompressedMemoryStream, FollowsTheByteOrderOfABigEndianDocument)
{
    DocumentBuilder builder;
    builder.bigEndian = true;
    const Bytes payload{0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 'A', 0x00, 0xE9};
    builder.header(kName, kVersion)
        .chunk(kInfo, kCompressionZlib, compress(payload), static_cast<uint32_t>(payload.size()));
    MemoryStream source;
    source.memory().openBuffer(kModeRead, builder.bytes.data(), builder.bytes.size());
    CompressedMemoryStream in;
    ASSERT_TRUE(in.open(source, kName, kVersion));
    EXPECT_EQ(in.byteOrder(), kByteOrderSwapped);
    EXPECT_EQ(in.readUInt32(), 0x01020304u);
    EXPECT_EQ(in.readUtf16String(), "A\xC3\xA9");
    EXPECT_EQ(in.storage()->state(), kStateGood);

    MemoryStream empty;
    empty.setStorage(nullptr);
    EXPECT_FALSE(in.open(empty, kName, kVersion));
}

TEST(CompressedMemoryStream, StoredStringCountBeyondTheDataGivesAnError)
{
    DocumentBuilder payload;
    payload.u32(0xFFFFFFF0).raw("only a few bytes");
    const Bytes document = DocumentBuilder{}
                               .header(kName, kVersion)
                               .chunk(kInfo, kCompressionZlib, compress(payload.bytes),
                                      static_cast<uint32_t>(payload.bytes.size()))
                               .bytes;
    MemoryStream source;
    Bytes copy = document;
    source.memory().openBuffer(kModeRead, copy.data(), copy.size());
    CompressedMemoryStream in;
    ASSERT_TRUE(in.open(source, kName, kVersion));
    EXPECT_EQ(in.readString(), "");
    EXPECT_EQ(in.storage()->state(), kStateError);
}

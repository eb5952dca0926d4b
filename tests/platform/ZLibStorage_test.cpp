#include "platform/FileStorage.h"
#include "platform/MemoryStorage.h"
#include "platform/compression/ZLibStorage.h"

#include "CompressionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OVN::GP;
using namespace compression_test;

namespace {

const char* const kMatchesPython = R"(
import sys, zlib
stream = open(sys.argv[1], 'rb').read()
raw = open(sys.argv[2], 'rb').read()
c = zlib.compressobj(9, zlib.DEFLATED, 15, 8)
expected = c.compress(raw) + c.flush()
if zlib.decompress(stream) != raw:
    sys.exit(2)
sys.exit(0 if stream == expected else 3)
)";

} // namespace

TEST(ZLibStorage, CompressedStreamMatchesPythonByteForByte)
{
    struct Case {
        size_t size;
        size_t pieceSize;
        bool random;
    };
    const Case cases[] = {
        {1, 1, false},          // smallest stream
        {5000, 5000, false},    // one write
        {70000, 333, false},    // many writes, several output buffers
        {100000, 65536, true},  // incompressible: stored blocks over several output buffers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes raw = c.random ? randomData(c.size, 7) : sampleData(c.size, 7);
        const Bytes stream = compress(raw, c.pieceSize);
        writeFile(tempPath("stream.z"), stream);
        writeFile(tempPath("raw.bin"), raw);
        EXPECT_EQ(runPython(kMatchesPython, {tempPath("stream.z"), tempPath("raw.bin")}), 0);
    }
}

TEST(ZLibStorage, ReadsPythonStreamInAnyPieceSize)
{
    const Bytes raw = sampleData(150000, 3);
    writeFile(tempPath("raw.bin"), raw);
    // A stream made by another deflate setting than ours.
    ASSERT_EQ(runPython("import sys, zlib\n"
                        "open(sys.argv[2], 'wb').write(zlib.compress(open(sys.argv[1], 'rb').read(), 1))\n",
                        {tempPath("raw.bin"), tempPath("python.z")}),
              0);
    for (size_t piece : {size_t(1), size_t(4093), size_t(150000)}) {
        SCOPED_TRACE(piece);
        FileStorage file;
        ASSERT_TRUE(file.open(utf16Path(tempPath("python.z")), kModeRead));
        ZLibStorage zlib;
        // The expected size lets a whole read finish in one pass.
        ASSERT_TRUE(zlib.open(&file, raw.size()));
        Bytes back(raw.size());
        for (size_t at = 0; at < raw.size(); at += piece) {
            const size_t size = std::min(piece, raw.size() - at);
            ASSERT_EQ(zlib.read(back.data() + at, size), size);
        }
        EXPECT_EQ(back, raw);
        EXPECT_EQ(zlib.state(), kStateGood);
        // Past the stream's end: a short count, no error.
        uint8_t extra;
        EXPECT_EQ(zlib.read(&extra, 1), 0u);
        EXPECT_EQ(zlib.state(), kStateGood);
    }
}

TEST(ZLibStorage, SeeksByRewindingAndReadingForward)
{
    const Bytes raw = sampleData(300000, 11);
    Bytes stream = compress(raw, 300000);
    MemoryStorage memory;
    memory.openBuffer(kModeRead, stream.data(), stream.size());
    ZLibStorage zlib;
    ASSERT_TRUE(zlib.open(&memory, raw.size()));

    struct Step {
        int64_t offset;
        int32_t origin;
        int64_t expected;
    };
    const Step steps[] = {
        {250000, kSeekStart, 250000}, // forward over several discard pieces
        {1000, kSeekStart, 1000},     // backward: rewinds
        {-10, kSeekCurrent, 994},     // relative, after the 4 bytes read below
        {0, kSeekCurrent, 998},
        {299996, kSeekStart, 299996},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        zlib.seek(step.offset, step.origin);
        ASSERT_EQ(zlib.state(), kStateGood);
        ASSERT_EQ(zlib.tell(), step.expected);
        uint8_t four[4];
        ASSERT_EQ(zlib.read(four, 4), 4u);
        EXPECT_TRUE(std::equal(four, four + 4, raw.begin() + step.expected));
    }
}

TEST(ZLibStorage, SeeksThatCannotBeDoneSetTheErrorState)
{
    const Bytes raw = sampleData(5000, 1);
    const Bytes stream = compress(raw, 5000);
    struct Case {
        const char* what;
        int32_t mode;
        int64_t offset;
        int32_t origin;
    };
    const Case cases[] = {
        {"from the end", kModeRead, 0, kSeekEnd},
        {"before the start", kModeRead, -1, kSeekStart},
        {"past the end", kModeRead, 6000, kSeekStart},
        {"backwards without decompression", kModeWrite, 0, kSeekStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = stream;
        MemoryStorage memory;
        memory.openBuffer(c.mode, data.data(), data.size());
        ZLibStorage zlib;
        ASSERT_TRUE(zlib.open(&memory, 0));
        if (c.mode == kModeWrite) {
            uint8_t byte = 1;
            zlib.write(&byte, 1);
        }
        zlib.seek(c.offset, c.origin);
        EXPECT_EQ(zlib.state(), kStateError);
    }
}

TEST(ZLibStorage, DamagedOrTruncatedStreamGivesErrorWithoutWaiting)
{
    const Bytes raw = sampleData(40000, 5);
    const Bytes stream = compress(raw, 40000);
    struct Case {
        const char* what;
        Bytes data;
    };
    Bytes flipped = stream;
    flipped[stream.size() / 2] ^= 0x10;
    Bytes badCheck = stream;
    badCheck.back() ^= 0x01;
    const Case cases[] = {
        {"truncated", Bytes(stream.begin(), stream.begin() + stream.size() / 2)},
        {"bit flipped", flipped},
        {"check value wrong", badCheck},
        {"not zlib", Bytes(100, 0xAB)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes data = c.data;
        MemoryStorage memory;
        memory.openBuffer(kModeRead, data.data(), data.size());
        ZLibStorage zlib;
        ASSERT_TRUE(zlib.open(&memory, 0));
        Bytes back(raw.size() + 1);
        uint64_t total = 0;
        for (int i = 0; i < 100 && zlib.good(); ++i) {
            const uint64_t got = zlib.read(back.data(), 1000);
            total += got;
            if (got == 0)
                break;
        }
        // The final read runs the stream over its check value.
        if (zlib.good())
            zlib.read(nullptr, 0);
        EXPECT_EQ(zlib.state(), kStateError);
        EXPECT_LT(total, raw.size() + 1);
    }
}

TEST(ZLibStorage, OpenTakesTheInnerModeAndStartPosition)
{
    // A stream that starts in the middle of its inner storage rewinds to that start.
    const Bytes raw = sampleData(3000, 2);
    Bytes data(17, 0xEE);
    const Bytes stream = compress(raw, 3000);
    data.insert(data.end(), stream.begin(), stream.end());
    MemoryStorage memory;
    memory.openBuffer(kModeRead, data.data(), data.size());
    memory.seek(17, kSeekStart);
    ZLibStorage zlib;
    ASSERT_TRUE(zlib.open(&memory, 0));
    EXPECT_EQ(zlib.mode(), kModeRead);
    Bytes back(raw.size());
    ASSERT_EQ(zlib.read(back.data(), 2000), 2000u);
    zlib.seek(0, kSeekStart);
    ASSERT_EQ(zlib.read(back.data(), raw.size()), raw.size());
    EXPECT_EQ(back, raw);

    // Only the final read comes without a buffer.
    EXPECT_EQ(zlib.read(nullptr, 10), 0u);

    // Writing to a stream opened for reading only is refused.
    uint8_t byte = 0;
    EXPECT_EQ(zlib.write(&byte, 1), 0u);
    EXPECT_EQ(zlib.state(), kStateError);
    zlib.close();
    EXPECT_EQ(zlib.state(), kStateClosed);
    EXPECT_EQ(zlib.tell(), -1);
}

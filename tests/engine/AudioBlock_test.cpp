#include "engine/ab/AudioBlock.h"
#include "engine/ab/AudioBlockSet.h"
#include "engine/ab/AudioLayout.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace OVN::AB;
namespace GP = OVN::GP;

namespace {

bool isAligned(const float* p) { return reinterpret_cast<uintptr_t>(p) % AudioBlock::kBufferAlignment == 0; }

void fill(AudioBlock& block, float scale = 1.0f) {
    for (uint32_t c = 0; c < block.channelCount(); ++c)
        for (uint32_t f = 0; f < block.frameCount(); ++f)
            block.channel(c)[f] = scale * float(int(c * 1000 + f) - 40) / 64.0f;
}

void openForWriting(GP::MemoryStream& stream, int32_t byteOrder = GP::kByteOrderNative) {
    stream.memory().openOwned(GP::kModeReadWrite, 0, 256);
    stream.setByteOrder(byteOrder);
}

void rewindForReading(GP::MemoryStream& stream) { stream.memory().seek(0, GP::kSeekStart); }

std::vector<uint8_t> bytesOf(const GP::MemoryStream& stream) {
    const GP::MemoryStorage& m = stream.memory();
    return std::vector<uint8_t>(m.data(), m.data() + m.position());
}

std::string runPython(const std::string& script) {
    const std::string command = std::string(VT_PYTHON) + " -c '" + script + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

TEST(AudioLayout, CodesAndChannelCounts) {
    const uint32_t channelsOfCode[] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
    for (uint32_t code = 0; code < 10; ++code)
        EXPECT_EQ(channelsForLayoutCode(code), channelsOfCode[code]) << code;
    EXPECT_EQ(channelsForLayoutCode(10), 8u);
    EXPECT_EQ(channelsForLayoutCode(255), 8u);
    const uint32_t codeOfChannels[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
    for (uint32_t channels = 0; channels < 9; ++channels)
        EXPECT_EQ(layoutCodeForChannels(channels), codeOfChannels[channels]) << channels;
    EXPECT_EQ(layoutCodeForChannels(9), 255u);
}

TEST(AudioBlock, AllocateWithoutFramesThenWithAlignedBuffers) {
    AudioBlock block;
    block.setLayoutCode(7);
    block.setSilenceMask(0b10);
    ASSERT_TRUE(block.allocate(2, 0));
    EXPECT_EQ(block.channelCount(), 2u);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_TRUE(block.ownsBuffers());
    EXPECT_EQ(block.channel(0), nullptr);
    EXPECT_EQ(block.channel(1), nullptr);

    ASSERT_TRUE(block.allocate(2, 512));
    EXPECT_EQ(block.capacity(), 512u);
    EXPECT_EQ(block.frameCount(), 512u);
    for (uint32_t c = 0; c < 2; ++c) {
        ASSERT_NE(block.channel(c), nullptr);
        EXPECT_TRUE(isAligned(block.channel(c)));
        EXPECT_FALSE(block.channelState(c).peakValid);
    }
    // Layout code and silence marks are the caller's.
    EXPECT_EQ(block.layoutCode(), 7u);
    EXPECT_TRUE(block.isChannelSilent(1));
    EXPECT_FALSE(block.allocate(kMaxBlockChannels + 1, 16));
    EXPECT_EQ(block.channelCount(), 2u);
}

TEST(AudioBlock, FreeChannelsForgetsEverything) {
    AudioBlock block(3, 100);
    block.advance(10);
    block.freeChannels();
    EXPECT_FALSE(block.ownsBuffers());
    EXPECT_EQ(block.channelCount(), 0u);
    EXPECT_EQ(block.capacity(), 0u);
    EXPECT_EQ(block.frameCount(), 0u);
    EXPECT_EQ(block.offset(), 0u);
}

TEST(AudioBlock, PeakOverUnalignedRunsAndCaches) {
    // Lengths and offsets that exercise the scalar head and tail around the vector loop.
    for (uint32_t frames : {1u, 3u, 4u, 7u, 64u, 101u}) {
        for (uint32_t skip : {0u, 1u, 2u, 3u}) {
            AudioBlock block(1, frames + skip);
            std::memset(block.channel(0), 0, sizeof(float) * (frames + skip));
            block.advance(skip);
            block.setFrameCount(frames);
            const uint32_t at = (frames * 7 + skip) % frames;
            block.channel(0)[at] = -0.75f;
            EXPECT_FLOAT_EQ(block.peak(0), 0.75f) << frames << " " << skip;
            EXPECT_TRUE(block.channelState(0).peakValid);
            EXPECT_FLOAT_EQ(block.channelState(0).cachedPeak, 0.75f);
        }
    }
}

TEST(AudioBlock, ClipKeepsFullBlockPeakAndInvalidatesPartialClip) {
    AudioBlock block(2, 37);
    fill(block, 0.1f);
    block.channel(0)[5] = 1.5f;
    block.channel(0)[30] = -2.0f;
    block.peak(0);
    block.peak(1);
    block.setSilenceMask(0b10); // channel 1 silent: untouched
    const float untouched = block.channel(1)[36];

    block.clip(0, block.frameCount(), 1.0f);
    EXPECT_FLOAT_EQ(block.channel(0)[5], 1.0f);
    EXPECT_FLOAT_EQ(block.channel(0)[30], -1.0f);
    EXPECT_TRUE(block.channelState(0).peakValid);
    EXPECT_FLOAT_EQ(block.channelState(0).cachedPeak, 1.0f);
    EXPECT_EQ(block.channel(1)[36], untouched);
    EXPECT_EQ(block.channelState(0).useCount, 0);

    block.clip(0, block.frameCount() / 2, 0.5f);
    EXPECT_FALSE(block.channelState(0).peakValid);
    EXPECT_FLOAT_EQ(block.channel(0)[5], 0.5f);
    EXPECT_FLOAT_EQ(block.channel(0)[30], -1.0f);
}

// ---- gain ramp ----

TEST(AudioBlockGainRamp, RampsConstantGainsAndTheCachedPeak) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float from, to;
        uint32_t start, count;
        std::vector<float> expected; // frames 0..5 after the ramp over samples of 1
        bool peakKept;               // the cached peak (1, valid before) is still valid
        float peak;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0, 6, {1, 1, 1, 1, 1, 1}, true, 1.0f},             // nothing changes
        {0.0f, 0.5f, 2, 1, {1, 1, 0.5f, 1, 1, 1}, false, 0},           // one frame takes the end gain
        {1.0f, 0.0f, 1, 2, {1, 1, 0, 1, 1, 1}, false, 0},              // two frames: from, then to
        {0.0f, 1.0f, 0, 0, {1, 1, 1, 1, 1, 1}, false, 0},              // no frame, flag cleared
        {0.5f, 0.5f, 3, 2, {1, 1, 1, 0.5f, 0.5f, 1}, false, 0},        // constant over part of the block
        {0.5f, 0.5f, 0, 6, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true, 0.5f}, // whole block
        {-2.0f, -2.0f, 0, 6, {-2, -2, -2, -2, -2, -2}, true, 2.0f},    // the peak is absolute
        {1.0f, 0.0f, 0, 5, {1, 0.75f, 0.5f, 0.25f, 0, 1}, false, 0},
        {0.0f, 1.0f, 1, 3, {1, 0, 0.5f, 1, 1, 1}, false, 0},
        {0.25f, 0.25f, 5, 1, {1, 1, 1, 1, 1, 0.25f}, false, 0},
    };
    for (const Case& c : cases) {
        AudioBlock block(1, 6);
        std::fill_n(block.channel(0), 6, 1.0f);
        block.peak(0);
        block.applyGainRamp(c.from, c.to, c.start, c.count, 0);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(block.channel(0)[i], c.expected[i]) << c.from << "->" << c.to << " frame " << i;
        EXPECT_EQ(block.channelState(0).peakValid, c.peakKept) << c.from << "->" << c.to;
        if (c.peakKept) {
            EXPECT_FLOAT_EQ(block.channelState(0).cachedPeak, c.peak);
        }
        EXPECT_EQ(block.channelState(0).useCount, 0);
    }
    // A NaN end takes the ramp: the first frame gets the start gain.
    AudioBlock block(1, 3);
    std::fill_n(block.channel(0), 3, 1.0f);
    block.applyGainRamp(0.5f, nan, 0, 3, 0);
    EXPECT_FLOAT_EQ(block.channel(0)[0], 0.5f);
    EXPECT_TRUE(std::isnan(block.channel(0)[2]));
}

// Gives the test a second writer inside a channel.
class SharedChannelBlock : public AudioBlock {
public:
    using AudioBlock::AudioBlock;
    void enter(uint32_t channel) { ++m_states[channel].useCount; }
};

TEST(AudioBlockGainRamp, PeakIsDroppedWhenAnotherWriterIsInside) {
    SharedChannelBlock block(1, 64);
    std::fill_n(block.channel(0), 64, 0.8f);
    block.peak(0);
    block.enter(0);
    block.applyGainRamp(0.5f, 0.5f, 0, 64, 0);
    EXPECT_FALSE(block.channelState(0).peakValid);
    EXPECT_EQ(block.channelState(0).useCount, 1);
    EXPECT_FLOAT_EQ(block.channel(0)[63], 0.4f);
}

TEST(AudioBlockGainRamp, VectorPathsEqualTheFrameByFrameDefinition) {
    // Every head/tail split around the aligned and unaligned vector loops, bit for bit against
    // the scalar definition (repeated addition for the ramp).
    for (uint32_t skip = 0; skip < 4; ++skip) {
        for (uint32_t count = 0; count <= 70; ++count) {
            for (const auto& [from, to] : {std::pair{0.3f, 0.3f}, std::pair{1.0f, 0.0f}, std::pair{0.1f, 0.9f}}) {
                AudioBlock block(1, 80);
                fill(block, 0.37f);
                std::vector<float> expected(block.channel(0), block.channel(0) + 80);
                const uint32_t start = skip + 3;
                if (from == to || count == 1) {
                    for (uint32_t i = 0; i < count; ++i)
                        expected[start + i] *= to;
                } else if (count > 0) {
                    const float step = (to - from) / (count >= 3 ? float(count - 1) : 1.0f);
                    float gain = from;
                    for (uint32_t i = 0; i < count; ++i, gain += step)
                        expected[start + i] *= gain;
                }
                block.applyGainRamp(from, to, start, count, 0);
                ASSERT_EQ(0, std::memcmp(expected.data(), block.channel(0), sizeof(float) * 80))
                    << from << "->" << to << " start " << start << " count " << count;
            }
        }
    }
}

TEST(AudioBlock, RewindRestoresBufferStarts) {
    AudioBlock block(2, 256);
    float* starts[2] = {block.channel(0), block.channel(1)};
    block.peak(0);
    block.advance(64);
    EXPECT_EQ(block.channel(0), starts[0] + 64);
    EXPECT_EQ(block.capacity(), 192u);
    EXPECT_EQ(block.offset(), 64u);
    block.rewind();
    EXPECT_EQ(block.channel(0), starts[0]);
    EXPECT_EQ(block.channel(1), starts[1]);
    EXPECT_EQ(block.capacity(), 256u);
    EXPECT_EQ(block.offset(), 0u);
    EXPECT_FALSE(block.channelState(0).peakValid);
    // An advanced block frees its buffers at their real starts (checked by the sanitizers).
    block.advance(10);
}

TEST(AudioBlock, BindingToHostBuffersCopiesNothing) {
    std::vector<float> left(32, 0.25f), right(32, -0.5f), side(32, 1.0f);
    float* host[] = {left.data(), right.data(), side.data()};
    AudioBlockSet set;
    set.append(new AudioBlock(2, 16));
    set.append(new AudioBlock(1, 0));
    set.append(new AudioBlock(1, 0)); // beyond the host's channels
    set[0].setSilenceMask(0b1);
    set[0].peak(1);
    set.setAdvanced(true);

    set.bindHost(host, 3, 32, true);
    EXPECT_EQ(set.capacity(), 32u);
    EXPECT_EQ(set.frameCount(), 32u);
    EXPECT_FALSE(set.isAdvanced());
    EXPECT_FALSE(set[0].ownsBuffers());
    EXPECT_TRUE(set[0].isReadOnly());
    EXPECT_EQ(set[0].channel(0), left.data());
    EXPECT_EQ(set[0].channel(1), right.data());
    EXPECT_EQ(set[1].channel(0), side.data());
    EXPECT_EQ(set[2].channels(), nullptr);
    EXPECT_EQ(set[0].frameCount(), 32u);
    EXPECT_EQ(set[0].layoutCode(), 0u);
    EXPECT_TRUE(set[0].isChannelSilent(0)); // marks stay
    EXPECT_FALSE(set[0].channelState(1).peakValid);
    EXPECT_FLOAT_EQ(set[0].peak(1), 0.5f);

    set.bindHost(host, 3, 32, false);
    EXPECT_FALSE(set[0].isReadOnly());
}

TEST(AudioBlock, CopyFromTakesSamplesMarksAndRanges) {
    AudioBlock source(2, 64);
    fill(source);
    source.setSilenceMask(0b10);
    source.ranges().value = 3.5;
    source.ranges().entries[0] = {10, 7};
    source.ranges().entries[1] = {40, 9};
    AudioBlock target(2, 64);
    std::vector<float> before(target.channel(1), target.channel(1) + 64);

    target.copyFrom(source, 8, 4, 20);
    for (uint32_t f = 0; f < 20; ++f)
        EXPECT_EQ(target.channel(0)[8 + f], source.channel(0)[4 + f]);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), target.channel(1))); // silent channel
    EXPECT_TRUE(target.isChannelSilent(1));
    EXPECT_EQ(target.frameCount(), 64u);
    EXPECT_EQ(target.ranges().entries[0].first, 14); // 10 - 4 + 8
    EXPECT_EQ(target.ranges().entries[0].second, 7);
    EXPECT_EQ(target.ranges().entries[1].first, RangeList::kEnd); // 40 lies outside
}

TEST(AudioBlock, RangeListClearEndsAtTheFirstEndMarker) {
    RangeList list;
    list.value = 2.0;
    list.entries[0] = {1, 2};
    list.entries[1] = {3, 4};
    list.clear();
    EXPECT_EQ(list.value, 0.0);
    for (const auto& entry : list.entries)
        EXPECT_EQ(entry.first, RangeList::kEnd);
}

TEST(AudioBlockStream, WrittenFormMatchesPythonStruct) {
    AudioBlock block(2, 5);
    fill(block);
    for (int32_t order : {GP::kByteOrderNative, GP::kByteOrderSwapped}) {
        GP::MemoryStream stream;
        openForWriting(stream, order);
        ASSERT_TRUE(block.writeToStream(stream));
        const std::vector<uint8_t> bytes = bytesOf(stream);
        ASSERT_EQ(bytes.size(), 12u + 2 * 5 * 4);
        const auto path = std::filesystem::path(testing::TempDir()) / "block.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const char endian = order == GP::kByteOrderNative ? '<' : '>';
        const std::string script = std::string("import struct; d=open(\"") + path.string() +
                                   "\",\"rb\").read(); v,f,c=struct.unpack(\"" + endian +
                                   "III\",d[:12]); s=struct.unpack(\"" + endian +
                                   "%df\"%(f*c),d[12:]); print(v,f,c,\" \".join(repr(x) for x in s))";
        std::vector<double> want = {1, 5, 2};
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t f = 0; f < 5; ++f)
                want.push_back(block.channel(c)[f]);
        const std::string out = runPython(script);
        std::vector<double> got;
        const char* p = out.c_str();
        for (char* end = nullptr;; p = end) {
            const double value = std::strtod(p, &end);
            if (end == p)
                break;
            got.push_back(value);
        }
        EXPECT_EQ(got, want) << out;
    }
}

TEST(AudioBlockStream, RoundTripInBothByteOrders) {
    AudioBlock block(3, 300);
    fill(block);
    for (int32_t order : {GP::kByteOrderNative, GP::kByteOrderSwapped}) {
        GP::MemoryStream stream;
        openForWriting(stream, order);
        block.writeToStream(stream);
        rewindForReading(stream);
        AudioBlock copy;
        ASSERT_TRUE(copy.readFromStream(stream));
        ASSERT_EQ(copy.channelCount(), 3u);
        ASSERT_EQ(copy.frameCount(), 300u);
        EXPECT_EQ(copy.layoutCode(), 3u);
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ(std::memcmp(copy.channel(c), block.channel(c), 300 * sizeof(float)), 0);
    }
}

TEST(AudioBlockStream, SilentChannelsAreStoredAsZeros) {
    AudioBlock block(2, 4);
    fill(block);
    block.setSilenceMask(0b01);
    GP::MemoryStream stream;
    openForWriting(stream);
    block.writeToStream(stream);
    rewindForReading(stream);
    AudioBlock copy;
    copy.readFromStream(stream);
    for (uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(copy.channel(0)[f], 0.0f);
        EXPECT_EQ(copy.channel(1)[f], block.channel(1)[f]);
    }
}

TEST(AudioBlockStream, SmallBlockGrowsToTheStoredShape) {
    AudioBlock stored(2, 100);
    fill(stored);
    GP::MemoryStream stream;
    openForWriting(stream);
    stored.writeToStream(stream);
    rewindForReading(stream);

    AudioBlock block(1, 64);
    block.setLayoutCode(1);
    ASSERT_TRUE(block.readFromStream(stream));
    EXPECT_EQ(block.channelCount(), 2u);
    EXPECT_EQ(block.capacity(), 100u);
    EXPECT_EQ(block.layoutCode(), 2u);
    EXPECT_EQ(block.channel(1)[99], stored.channel(1)[99]);
}

TEST(AudioBlockStream, LargeEnoughBlockKeepsItsBuffers) {
    AudioBlock stored(1, 10);
    fill(stored);
    GP::MemoryStream stream;
    openForWriting(stream);
    stored.writeToStream(stream);
    rewindForReading(stream);

    AudioBlock block(2, 64);
    block.setLayoutCode(2);
    float* buffer = block.channel(0);
    block.peak(0);
    ASSERT_TRUE(block.readFromStream(stream));
    EXPECT_EQ(block.channel(0), buffer);
    EXPECT_EQ(block.channelCount(), 2u);
    EXPECT_EQ(block.frameCount(), 10u);
    EXPECT_EQ(block.layoutCode(), 2u);
    EXPECT_FALSE(block.channelState(0).peakValid);
}

// Stored headers that must leave the block's samples alone; the version case is simply skipped,
// the others are damaged data and put the storage in its error state.
TEST(AudioBlockStream, RefusedHeadersLeaveSamplesUntouched) {
    struct Case {
        const char* name;
        uint32_t version, frames, channels;
        uint32_t samplesPresent; // floats that follow the header
        bool damaged;
    };
    const Case cases[] = {
        {"version 2", 2, 4, 1, 4, false},
        {"513 channels", 1, 1, 513, 513, true},
        {"more samples than bytes", 1, 1000, 2, 100, true},
        {"frames x channels overflows 32 bits", 1, 0x80000000u, 4, 8, true},
    };
    for (const Case& c : cases) {
        GP::MemoryStream stream;
        openForWriting(stream);
        stream.writeUInt32(c.version);
        stream.writeUInt32(c.frames);
        stream.writeUInt32(c.channels);
        for (uint32_t i = 0; i < c.samplesPresent; ++i)
            stream.writeFloat(9.0f);
        const uint64_t end = stream.memory().position();
        GP::MemoryStorage storage;
        std::vector<uint8_t> bytes(stream.memory().data(), stream.memory().data() + end);
        storage.openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        GP::Stream reader(&storage);

        AudioBlock block(1, 4);
        for (uint32_t f = 0; f < 4; ++f)
            block.channel(0)[f] = 0.5f;
        block.peak(0);
        EXPECT_FALSE(block.readFromStream(reader)) << c.name;
        EXPECT_EQ(block.channelCount(), 1u) << c.name;
        EXPECT_EQ(block.capacity(), 4u) << c.name;
        EXPECT_EQ(block.channel(0)[3], 0.5f) << c.name;
        EXPECT_FALSE(block.channelState(0).peakValid) << c.name;
        EXPECT_EQ(storage.state() == GP::kStateError, c.damaged) << c.name;
    }
}

TEST(AudioBlockStream, ReadsABlockStoredByPython) {
    const auto path = std::filesystem::path(testing::TempDir()) / "python-block.bin";
    runPython(std::string("import struct; open(\"") + path.string() +
              "\",\"wb\").write(struct.pack(\"<III6f\",1,3,2,0.5,-0.25,1.0,2.0,-3.0,4.0))");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 36u);
    GP::MemoryStorage storage;
    storage.openBuffer(GP::kModeRead, bytes.data(), bytes.size());
    GP::Stream reader(&storage);
    AudioBlock block;
    ASSERT_TRUE(block.readFromStream(reader));
    ASSERT_EQ(block.channelCount(), 2u);
    ASSERT_EQ(block.frameCount(), 3u);
    const float expected[2][3] = {{0.5f, -0.25f, 1.0f}, {2.0f, -3.0f, 4.0f}};
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t f = 0; f < 3; ++f)
            EXPECT_EQ(block.channel(c)[f], expected[c][f]);
}

} // namespace

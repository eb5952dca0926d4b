// The partition-scheme table, the scheme chosen for a response length and the memory plan.

#include "dsp/convolution/Convolver.h"
#include "dsp/convolution/PartitionSchemeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using OVN::DSP::Convolver;
using OVN::DSP::kMaxResponseLength;
using OVN::DSP::kPartitionSchemeCount;
using OVN::DSP::partitionScheme;
using OVN::DSP::partitionSchemeFor;
using OVN::DSP::PartitionScheme;

struct Stage {
    int size;
    int count;
};

// The table as it is specified: twelve groups, each with fixed leading stages and a last
// stage whose count runs through a range with a few values skipped.
struct Group {
    int firstRow, lastRow;
    std::vector<Stage> fixed;
    int lastSize, firstCount, lastCount;
    std::vector<int> skipped;
    int firstMax, lastMax;
};

const std::vector<Group> kGroups = {
    {0, 24, {}, 64, 4, 28, {}, 384, 1920},
    {25, 44, {{64, 10}}, 256, 5, 24, {}, 2048, 6912},
    {45, 55, {{64, 22}}, 512, 11, 21, {}, 7168, 12288},
    {56, 68, {{64, 10}, {256, 9}}, 1024, 11, 24, {18}, 14336, 27648},
    {69, 84, {{64, 10}, {256, 21}}, 2048, 11, 27, {18}, 28672, 61440},
    {85, 95, {{64, 22}, {512, 21}}, 4096, 13, 24, {18}, 65536, 110592},
    {96, 111, {{64, 10}, {256, 9}, {1024, 21}}, 8192, 11, 27, {18}, 114688, 245760},
    {112, 136, {{64, 10}, {256, 21}, {2048, 21}}, 16384, 13, 39, {18, 35}, 262144, 688128},
    {137, 157, {{64, 10}, {256, 9}, {1024, 21}, {8192, 21}}, 65536, 8, 30, {10, 18}, 720896, 2162688},
    {158, 185, {{64, 10}, {256, 21}, {2048, 21}, {16384, 21}}, 131072, 14, 42, {18}, 2228224, 5898240},
    {186, 236, {{64, 10}, {256, 9}, {1024, 21}, {8192, 21}, {65536, 13}}, 262144, 19, 69, {}, 6029312, 19136512},
    {237, 282, {{64, 10}, {256, 9}, {1024, 21}, {8192, 21}, {65536, 13}, {262144, 28}}, 1048576, 11, 56, {},
     19922944, 67108864},
};

TEST(ConvolverScheme, TableMatchesTheTwelveGroups)
{
    int row = 0;
    for (const Group& g : kGroups) {
        ASSERT_EQ(row, g.firstRow);
        for (int k = g.firstCount; k <= g.lastCount; ++k) {
            if (std::find(g.skipped.begin(), g.skipped.end(), k) != g.skipped.end())
                continue;
            SCOPED_TRACE(testing::Message() << "row " << row);
            const PartitionScheme& s = partitionScheme(row);
            std::vector<Stage> expected = g.fixed;
            expected.push_back({g.lastSize, k});
            ASSERT_EQ(s.stageCount, int(expected.size()));
            int64_t sum = 128;
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(s.size[i], expected[i].size);
                EXPECT_EQ(s.count[i], expected[i].count);
                sum += int64_t(s.size[i]) * s.count[i];
            }
            EXPECT_EQ(s.maxLength, sum);
            if (k == g.firstCount) {
                EXPECT_EQ(s.maxLength, g.firstMax);
            }
            ++row;
        }
        EXPECT_EQ(row - 1, g.lastRow);
        EXPECT_EQ(partitionScheme(g.lastRow).maxLength, g.lastMax);
    }
    EXPECT_EQ(row, kPartitionSchemeCount);
    for (int r = 1; r < kPartitionSchemeCount; ++r)
        EXPECT_LT(partitionScheme(r - 1).maxLength, partitionScheme(r).maxLength) << "row " << r;
}

TEST(ConvolverScheme, NamedRows)
{
    EXPECT_EQ(partitionScheme(0).maxLength, 384);
    EXPECT_EQ(partitionScheme(25).maxLength, 2048);
    const PartitionScheme& r62 = partitionScheme(62);
    EXPECT_EQ(r62.maxLength, 20480);
    EXPECT_EQ(r62.count[2], 17);
    const PartitionScheme& r63 = partitionScheme(63);
    EXPECT_EQ(r63.maxLength, 22528);
    EXPECT_EQ(r63.count[2], 19);
    EXPECT_EQ(partitionScheme(282).maxLength, kMaxResponseLength);
    EXPECT_EQ(partitionScheme(282).stageCount, 7);
}

TEST(ConvolverScheme, FirstRowLongEnough)
{
    const struct {
        int64_t length;
        int row;
    } cases[] = {
        {-5, 0}, {0, 0}, {1, 0}, {384, 0}, {385, 1}, {2048, 25}, {20480, 62}, {20481, 63},
        {19136512, 236}, {19136513, 237}, {67108864, 282}, {67108865, 282}, {INT_MAX, 282},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partitionSchemeFor(c.length), c.row) << c.length;
    for (int r = 0; r + 1 < kPartitionSchemeCount; ++r) {
        const int max = partitionScheme(r).maxLength;
        EXPECT_EQ(partitionSchemeFor(max), r);
        EXPECT_EQ(partitionSchemeFor(max + 1), r + 1);
    }
}

TEST(ConvolverScheme, MemoryRequirement)
{
    // From the plan's formula, worked out by hand (a Python transcription); rows from 237 on
    // have rings of 8 N.
    const struct {
        int length;
        int channels;
        uint64_t bytes;
    } cases[] = {
        {1, 1, 17090},
        {384, 2, 30930},
        {22528, 2, 1081494},
        {19136512, 1, 367782920},
        {19922944, 1, 610877802},
        {67108864, 1, 1365852522},
        {67108865, 2, 2617567098},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convolver::requiredMemoryBytes(c.length, c.channels), c.bytes) << c.length << " x" << c.channels;
    EXPECT_GT(Convolver::requiredMemoryBytes(kMaxResponseLength, 2), uint64_t(1) << 30);
}

TEST(ConvolverScheme, SecondChannelAddsBaseAndPerStageBuffers)
{
    for (int row : {0, 30, 100, 200, 282}) {
        const PartitionScheme& s = partitionScheme(row);
        const uint64_t n0 = uint64_t(s.size[0]);
        const uint64_t ring = (row >= 237 ? 8 : 4) * uint64_t(s.size[s.stageCount - 1]);
        uint64_t extra = 8 * uint64_t(s.maxLength) + 8 * ring + 8 * n0 + 32 * (n0 / 2) + 16;
        for (int i = 0; i < s.stageCount; ++i)
            extra += 80 * uint64_t(s.size[i]) + 8 * uint64_t(s.size[i]) * uint64_t(s.count[i]);
        EXPECT_EQ(Convolver::requiredMemoryBytes(s.maxLength, 2) - Convolver::requiredMemoryBytes(s.maxLength, 1), extra)
            << "row " << row;
    }
}

TEST(ConvolverScheme, CarvingFitsTheRequirementForEveryRow)
{
    for (int row = 0; row < kPartitionSchemeCount; ++row)
        for (int channels : {1, 2}) {
            const int length = partitionScheme(row).maxLength;
            EXPECT_LE(Convolver::carvedMemoryBytes(length, channels), Convolver::requiredMemoryBytes(length, channels))
                << "row " << row << " x" << channels;
        }
}

} // namespace

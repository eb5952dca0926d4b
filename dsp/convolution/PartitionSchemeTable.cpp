#include "dsp/convolution/PartitionSchemeTable.h"

#include <algorithm>
#include <array>

namespace OVN::DSP {

namespace {

constexpr int kHeadLength = 128;

// The table is written as its twelve groups: within a group every stage but the last is
// fixed and the count of the last stage runs through a range, skipping a few values.
struct SchemeGroup {
    int fixedStages;
    int fixedSize[PartitionScheme::kMaxStages];
    int fixedCount[PartitionScheme::kMaxStages];
    int lastSize;
    int firstCount;
    int lastCount;
    int skipped[2]; // 0: unused
};

constexpr SchemeGroup kGroups[] = {
    {0, {}, {}, 64, 4, 28, {}},
    {1, {64}, {10}, 256, 5, 24, {}},
    {1, {64}, {22}, 512, 11, 21, {}},
    {2, {64, 256}, {10, 9}, 1024, 11, 24, {18}},
    {2, {64, 256}, {10, 21}, 2048, 11, 27, {18}},
    {2, {64, 512}, {22, 21}, 4096, 13, 24, {18}},
    {3, {64, 256, 1024}, {10, 9, 21}, 8192, 11, 27, {18}},
    {3, {64, 256, 2048}, {10, 21, 21}, 16384, 13, 39, {18, 35}},
    {4, {64, 256, 1024, 8192}, {10, 9, 21, 21}, 65536, 8, 30, {10, 18}},
    {4, {64, 256, 2048, 16384}, {10, 21, 21, 21}, 131072, 14, 42, {18}},
    {5, {64, 256, 1024, 8192, 65536}, {10, 9, 21, 21, 13}, 262144, 19, 69, {}},
    {6, {64, 256, 1024, 8192, 65536, 262144}, {10, 9, 21, 21, 13, 28}, 1048576, 11, 56, {}},
};

constexpr std::array<PartitionScheme, kPartitionSchemeCount> expandGroups()
{
    std::array<PartitionScheme, kPartitionSchemeCount> rows{};
    int row = 0;
    for (const SchemeGroup& group : kGroups) {
        for (int k = group.firstCount; k <= group.lastCount; ++k) {
            if (k == group.skipped[0] || k == group.skipped[1])
                continue;
            PartitionScheme scheme{};
            int64_t length = kHeadLength;
            for (int s = 0; s < group.fixedStages; ++s) {
                scheme.size[s] = group.fixedSize[s];
                scheme.count[s] = group.fixedCount[s];
                length += int64_t(group.fixedSize[s]) * group.fixedCount[s];
            }
            scheme.size[group.fixedStages] = group.lastSize;
            scheme.count[group.fixedStages] = k;
            length += int64_t(group.lastSize) * k;
            scheme.stageCount = group.fixedStages + 1;
            scheme.maxLength = int32_t(length);
            rows[row++] = scheme;
        }
    }
    return rows;
}

constexpr std::array<PartitionScheme, kPartitionSchemeCount> kSchemes = expandGroups();

static_assert(kSchemes[0].maxLength == 384);
static_assert(kSchemes[25].maxLength == 2048);
static_assert(kSchemes[62].maxLength == 20480 && kSchemes[63].maxLength == 22528);
static_assert(kSchemes[kPartitionSchemeCount - 1].maxLength == kMaxResponseLength);

constexpr ScheduleSizes kScheduleSizes[] = {
    {64, 130, 52, 208, 66},
    {256, 578, 228, 960, 306},
    {512, 1218, 477, 2048, 654},
    {1024, 2562, 996, 4352, 1394},
    {2048, 5378, 2077, 9216, 2958},
    {4096, 11266, 4324, 19456, 6258},
    {8192, 23554, 8989, 40960, 13198},
    {16384, 49154, 18660, 86016, 27762},
    {65536, 212994, 80100, 376832, 121970},
    {131072, 442370, 165662, 786432, 254862},
    {262144, 917506, 342245, 1638400, 531571},
    {1048576, 3932162, 1456356, 7077888, 2301042},
};

} // namespace

const PartitionScheme& partitionScheme(int row)
{
    return kSchemes[std::clamp(row, 0, kPartitionSchemeCount - 1)];
}

int partitionSchemeFor(int64_t length)
{
    const int64_t limited = std::min<int64_t>(length, kMaxResponseLength);
    const auto it = std::lower_bound(kSchemes.begin(), kSchemes.end(), limited,
        [](const PartitionScheme& scheme, int64_t value) { return scheme.maxLength < value; });
    return int(it - kSchemes.begin());
}

const ScheduleSizes* scheduleSizesFor(int32_t partitionSize)
{
    for (const ScheduleSizes& row : kScheduleSizes)
        if (row.partitionSize == partitionSize)
            return &row;
    return nullptr;
}

} // namespace OVN::DSP

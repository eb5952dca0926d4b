#pragma once
// The constant tables of the partitioned convolver: the partition schemes (one row per
// response length range, strictly increasing) and the schedule sizes that the memory plan
// counts per partition size. Plain data; any thread.

#include <cstddef>
#include <cstdint>

namespace OVN::DSP {

struct PartitionScheme {
    static constexpr int kMaxStages = 7;

    int32_t maxLength;              // the longest response the row serves: 128 + sum N*K
    int32_t stageCount;             // 1..7
    int32_t size[kMaxStages];       // partition size N(s)
    int32_t count[kMaxStages];      // partition count K(s)
};

// One row per partition size that the schemes use: the lengths of the two recorded
// schedules and of their twiddle-index lists, as the memory plan counts them.
struct ScheduleSizes {
    int32_t partitionSize;
    int32_t firstSchedule;
    int32_t firstTwiddles;
    int32_t secondSchedule;
    int32_t secondTwiddles;
};

constexpr int kPartitionSchemeCount = 283;
// Responses are cut to this many samples; the last row serves exactly this length.
constexpr int32_t kMaxResponseLength = 67108864;

const PartitionScheme& partitionScheme(int row);
// The first row whose maximum length is at least min(length, kMaxResponseLength);
// lengths below 1 select row 0.
int partitionSchemeFor(int64_t length);
// The schedule sizes of a partition size, or null when the table has no row for it.
const ScheduleSizes* scheduleSizesFor(int32_t partitionSize);

} // namespace OVN::DSP

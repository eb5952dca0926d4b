#include "platform/Timing.h"

#include <chrono>

namespace OVN::GP {

namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

} // namespace

int64_t performanceCounter()
{
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t performanceFrequency()
{
    static const int64_t frequency = Ticks::period::den / Ticks::period::num;
    return frequency;
}

uint64_t elapsedMilliseconds(int64_t start, int64_t end)
{
    return (static_cast<uint64_t>(end) - static_cast<uint64_t>(start)) * 1000u /
           static_cast<uint64_t>(performanceFrequency());
}

uint32_t counterDifference(int64_t start, int64_t end)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(end) - static_cast<uint64_t>(start));
}

} // namespace OVN::GP

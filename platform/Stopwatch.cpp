#include "platform/Stopwatch.h"

#include "platform/Timing.h"

namespace OVN::GP {

int64_t Stopwatch::start()
{
    startTicks = performanceCounter();
    return startTicks;
}

int64_t Stopwatch::stop()
{
    stopTicks = performanceCounter();
    return stopTicks;
}

} // namespace OVN::GP

#include "dsp/tempo/TempoTap.h"

#include <chrono>

namespace OVN::DSP {

TempoTap::TempoTap(double lowestBpm) : m_lowestBpm(lowestBpm) {}

int64_t TempoTap::steadyClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TempoTap::tap() { tapAt(m_clock()); }

void TempoTap::clear() { m_count.store(0, std::memory_order_relaxed); }

void TempoTap::restartAt(int64_t nowMs)
{
    m_firstMs.store(nowMs, std::memory_order_relaxed);
    m_lastMs.store(nowMs, std::memory_order_relaxed);
    m_count.store(1, std::memory_order_relaxed);
}

void TempoTap::tapAt(int64_t nowMs)
{
    const int32_t count = tapCount();
    const int64_t first = firstTapMs();
    if (count < 1) {
        restartAt(nowMs);
        return;
    }
    const double span = static_cast<double>(nowMs - first);
    bool accepted = false;
    if (count == 1) {
        // The first interval must give at least the lowest tempo: 60000 / interval >= lowest.
        accepted = span >= 0.0 && span * m_lowestBpm <= 60000.0;
    } else {
        // Compared as intervals: 1.05 * 60000 / newAverage > 60000 / previousAverage.
        const double previousAverage = static_cast<double>(lastTapMs() - first) / (count - 1);
        const double newAverage = span / count;
        accepted = newAverage >= 0.0 && kSlowdownTolerance * previousAverage > newAverage;
    }
    if (!accepted) {
        restartAt(nowMs);
        return;
    }
    m_lastMs.store(nowMs, std::memory_order_relaxed);
    m_count.store(count + 1, std::memory_order_relaxed);
}

double TempoTap::averageIntervalMs() const
{
    const int32_t count = tapCount();
    if (count < 2)
        return 0.0;
    return static_cast<double>(lastTapMs() - firstTapMs()) / (count - 1);
}

} // namespace OVN::DSP

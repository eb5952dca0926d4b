#pragma once
// Tap-tempo detector: turns a sequence of button presses into an average beat interval. A tap
// is accepted into the running sequence while the tempo it implies stays plausible; a tap
// that is too late, or that slows the running average by more than about 5 %, starts a new
// sequence. Runs on whichever thread delivers the button press; the state is a handful of
// relaxed atomics, so a reader on another thread never sees a torn value.

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class TempoTap {
public:
    // Milliseconds of a monotonic clock.
    using Clock = int64_t (*)();

    // A further tap is kept while 1.05 x the tempo of the new average exceeds the tempo of
    // the previous one.
    static constexpr double kSlowdownTolerance = 1.05;

    // lowestBpm: the slowest tempo the first interval may give.
    explicit TempoTap(double lowestBpm);

    // Records a tap at the clock's current time.
    void tap();
    // Records a tap at the given time in milliseconds.
    void tapAt(int64_t nowMs);
    // Forgets every tap.
    void clear();

    // More than one tap in the running sequence.
    bool hasTempo() const { return tapCount() > 1; }
    // Milliseconds between the first and the last tap divided by the intervals; 0 without tempo.
    double averageIntervalMs() const;
    int64_t firstTapMs() const { return m_firstMs.load(std::memory_order_relaxed); }
    int64_t lastTapMs() const { return m_lastMs.load(std::memory_order_relaxed); }
    int32_t tapCount() const { return m_count.load(std::memory_order_relaxed); }
    double lowestBpm() const { return m_lowestBpm; }

    // The clock that tap() reads (the steady clock unless replaced).
    void setClock(Clock clock) { m_clock = clock; }
    static int64_t steadyClockMs();

private:
    void restartAt(int64_t nowMs);

    double m_lowestBpm;
    Clock m_clock = &steadyClockMs;
    std::atomic<int64_t> m_firstMs{0};
    std::atomic<int64_t> m_lastMs{0};
    std::atomic<int32_t> m_count{0};
};

} // namespace OVN::DSP

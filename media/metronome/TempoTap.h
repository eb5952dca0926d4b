#pragma once
// Tap-tempo detector: turns a series of taps into a tempo, starting a new series when a tap
// comes too late for the current one. Used on the thread that handles the tap parameter.

#include <cstdint>

namespace OVN::DSP {

class TempoTap {
public:
    explicit TempoTap(double minimumBpm) : m_minimumBpm(minimumBpm) {}

    // A tap now (steady clock).
    void tap();
    // A tap at a time in milliseconds on any steady time line.
    void tapAt(double milliseconds);

    // More than one tap in the series.
    bool hasTempo() const { return m_taps > 1; }
    // 60000 / the mean interval of the series; 0 without tempo.
    double tempoBpm() const;
    // How long to wait for the next tap: 1.05 mean intervals; 0 with fewer than two taps.
    double timeoutMs() const;
    int32_t tapCount() const { return m_taps; }

private:
    void startSeries(double milliseconds);

    double m_minimumBpm;
    double m_first = 0.0;
    double m_last = 0.0;
    int32_t m_taps = 0;
};

} // namespace OVN::DSP

#include "media/metronome/TempoTap.h"

#include <chrono>

namespace OVN::DSP {

namespace {
// A later tap may come this much slower than the series' tempo and still belong to it.
constexpr double kTolerance = 1.05;
} // namespace

void TempoTap::tap()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    tapAt(std::chrono::duration<double, std::milli>(now).count());
}

void TempoTap::startSeries(double milliseconds)
{
    m_first = m_last = milliseconds;
    m_taps = 1;
}

void TempoTap::tapAt(double milliseconds)
{
    if (m_taps == 0 || milliseconds <= m_last) {
        startSeries(milliseconds);
        return;
    }
    if (m_taps == 1) {
        if (60000.0 / (milliseconds - m_last) >= m_minimumBpm) {
            m_last = milliseconds;
            m_taps = 2;
        } else {
            startSeries(milliseconds);
        }
        return;
    }
    const double tempoSoFar = 60000.0 / ((m_last - m_first) / (m_taps - 1));
    const double tempoWithTap = 60000.0 / ((milliseconds - m_first) / m_taps);
    if (kTolerance * tempoWithTap > tempoSoFar) {
        m_last = milliseconds;
        ++m_taps;
    } else {
        startSeries(milliseconds);
    }
}

double TempoTap::tempoBpm() const
{
    if (m_taps < 2 || m_last <= m_first)
        return 0.0;
    return 60000.0 / ((m_last - m_first) / (m_taps - 1));
}

double TempoTap::timeoutMs() const
{
    if (m_taps < 2)
        return 0.0;
    return 60000.0 / (tempoBpm() / kTolerance);
}

} // namespace OVN::DSP

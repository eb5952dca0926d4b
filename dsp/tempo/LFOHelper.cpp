#include "dsp/tempo/LFOHelper.h"

#include <cmath>

namespace OVN::DSP {

LFOHelper::LFOHelper(bool glideToSongPosition) : m_glideEnabled(glideToSongPosition) { updateIncrement(); }

void LFOHelper::updateIncrement()
{
    const double r = rate();
    const double bps = beatsPerSecond();
    m_cyclesPerBeat.store(isSyncEnabled() && bps > 0.0 ? r / bps : 0.0, std::memory_order_relaxed);
    const double fs = sampleRate();
    m_increment.store(fs > 0.0 ? 2.0 * r / fs : 0.0, std::memory_order_relaxed);
}

void LFOHelper::setSampleRate(double sampleRate)
{
    SyncHelper::setSampleRate(sampleRate);
    updateIncrement();
}

void LFOHelper::setTempo(double bpm)
{
    SyncHelper::setTempo(bpm);
    updateIncrement();
}

void LFOHelper::setSyncEnabled(bool on)
{
    if (!on)
        m_gliding.store(false, std::memory_order_relaxed);
    SyncHelper::setSyncEnabled(on);
    updateIncrement();
}

void LFOHelper::setNormalizedValue(double knob)
{
    SyncHelper::setNormalizedValue(knob);
    updateIncrement();
}

void LFOHelper::setPhaseFromSongPosition(double ppq, bool playing)
{
    if (!isSyncEnabled() || !playing)
        return;
    const double x = ppq * cyclesPerBeat() + 100.0;
    double target = 2.0 * (x - std::round(x - 0.5));
    if (target > 1.0)
        target -= 2.0;
    if (!m_glideEnabled) {
        m_phase = target;
        return;
    }
    double distance = target - m_phase;
    if (std::fabs(distance) >= 1.0)
        distance -= distance > 0.0 ? 2.0 : -2.0;
    m_remainingGlide = distance;
    m_glideStep = distance < 0.0 ? -kGlideStep : kGlideStep;
    m_glideStepsLeft = static_cast<int32_t>(std::trunc(std::fabs(distance) / kGlideStep));
    if (m_glideStepsLeft != 0) {
        m_gliding.store(true, std::memory_order_relaxed);
    } else {
        m_gliding.store(false, std::memory_order_relaxed);
        m_phase = target;
    }
}

double LFOHelper::advance()
{
    if (m_gliding.load(std::memory_order_relaxed)) {
        if (m_glideStepsLeft > 1) {
            m_phase += m_glideStep;
            m_remainingGlide -= m_glideStep;
            --m_glideStepsLeft;
        } else {
            m_phase += m_remainingGlide;
            m_remainingGlide = 0.0;
            m_glideStepsLeft = 0;
            m_gliding.store(false, std::memory_order_relaxed);
        }
        if (m_phase < -1.0)
            m_phase += 2.0;
    }
    m_phase += phaseIncrement();
    while (m_phase >= 1.0)
        m_phase -= 2.0;
    return m_phase;
}

} // namespace OVN::DSP

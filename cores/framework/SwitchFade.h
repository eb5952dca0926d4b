#pragma once
// The fade through silence with which the amplifier cores make a switch that would click:
// the output fades out (one pole, closing the gap by 20 in 10 ms, to within a thousandth),
// the switch is made in silence at the next parameter update, and the output fades back in.
// prepare on the set-up thread; everything else on the audio thread.

#include <cmath>
#include <cstdint>

namespace ovn::sonbrix::dsp {

class SwitchFade {
public:
    static constexpr float kThreshold = 0.001f;
    // ln(1/20).
    static constexpr double kLogRatio = -2.99573227355399;

    // Full level, no fade, at the given rate.
    void prepare(float rate)
    {
        const float tenRate = 10.0f * rate;
        m_coefficient = static_cast<float>(std::exp(kLogRatio / (static_cast<double>(tenRate) / 1000.0)));
        reset();
    }
    void reset()
    {
        m_gain = 1.0f;
        m_target = 1.0f;
        m_fading = false;
        m_switchPending = false;
    }
    // Fades out; at silence the switch becomes pending.
    void fadeOut()
    {
        m_target = 0.0f;
        if (m_gain != 0.0f) {
            m_fading = true;
            m_switchPending = false;
        }
    }
    // At a parameter update: true once when the output has faded to silence for a switch; the
    // caller switches, and the output fades back in from here.
    bool takeSwitch()
    {
        if (!m_switchPending)
            return false;
        m_switchPending = false;
        if (m_target != 0.0f)
            return false;
        m_target = 1.0f;
        if (m_gain != 1.0f)
            m_fading = true;
        return true;
    }
    // Once per sample: the gain to apply.
    float next()
    {
        if (m_fading) {
            if (std::fabs(m_target - m_gain) > kThreshold) {
                m_gain = m_coefficient * m_gain + (1.0f - m_coefficient) * m_target;
            } else {
                m_gain = m_target;
                m_fading = false;
                m_switchPending = true;
            }
        }
        return m_gain;
    }

    float gain() const { return m_gain; }
    float target() const { return m_target; }
    float coefficient() const { return m_coefficient; }
    bool isFading() const { return m_fading; }
    bool isSwitchPending() const { return m_switchPending; }

private:
    float m_coefficient = 0.0f;
    float m_gain = 0.0f;
    float m_target = 0.0f;
    bool m_fading = false;
    bool m_switchPending = false;
};

} // namespace ovn::sonbrix::dsp

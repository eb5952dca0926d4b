#include "components/cabinets/dsp/ControlRoomShelf.h"

#include "components/cabinets/DecibelTable.h"

#include <cmath>
#include <initializer_list>

namespace OVN::DSP {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

float ControlRoomShelf::Biquad::run(int c, float x)
{
    // Transposed direct form II.
    const double y = b0 * x + z1[c];
    z1[c] = b1 * x - a1 * y + z2[c];
    z2[c] = b2 * x - a2 * y;
    return static_cast<float>(y);
}

void ControlRoomShelf::prepare(float sampleRate)
{
    m_rate = sampleRate;
    design();
}

void ControlRoomShelf::reset()
{
    for (Biquad* b : {&m_low, &m_high})
        for (int c = 0; c < 2; ++c)
            b->z1[c] = b->z2[c] = 0.0;
}

void ControlRoomShelf::setVolume(float x) { m_volumeDb = 40.0f * x - 20.0f; }
void ControlRoomShelf::setGain_1(float x) { m_lowDb = 40.0f * x - 20.0f; design(); }
void ControlRoomShelf::setGain_2(float x) { m_highDb = 40.0f * x - 20.0f; design(); }
void ControlRoomShelf::setFreq_1(float x) { m_lowHz = DecibelTable::noteFrequency(67.7263f * x + 27.4868f); design(); }
void ControlRoomShelf::setFreq_2(float x) { m_highHz = DecibelTable::noteFrequency(67.7263f * x + 55.35f); design(); }

void ControlRoomShelf::design()
{
    // Shelving biquads with slope 1 (bilinear transform of the analogue prototypes).
    auto shelf = [this](Biquad& b, double hz, double db, bool high) {
        const double A = std::pow(10.0, db / 40.0);
        const double w = 2.0 * kPi * hz / m_rate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double alpha = sw / 2.0 * std::sqrt(2.0);
        const double k = 2.0 * std::sqrt(A) * alpha;
        double b0, b1, b2, a0, a1, a2;
        if (!high) {
            b0 = A * ((A + 1) - (A - 1) * cw + k);
            b1 = 2 * A * ((A - 1) - (A + 1) * cw);
            b2 = A * ((A + 1) - (A - 1) * cw - k);
            a0 = (A + 1) + (A - 1) * cw + k;
            a1 = -2 * ((A - 1) + (A + 1) * cw);
            a2 = (A + 1) + (A - 1) * cw - k;
        } else {
            b0 = A * ((A + 1) + (A - 1) * cw + k);
            b1 = -2 * A * ((A - 1) + (A + 1) * cw);
            b2 = A * ((A + 1) + (A - 1) * cw - k);
            a0 = (A + 1) - (A - 1) * cw + k;
            a1 = 2 * ((A - 1) - (A + 1) * cw);
            a2 = (A + 1) - (A - 1) * cw - k;
        }
        b.b0 = b0 / a0;
        b.b1 = b1 / a0;
        b.b2 = b2 / a0;
        b.a1 = a1 / a0;
        b.a2 = a2 / a0;
    };
    shelf(m_low, m_lowHz, m_lowDb, false);
    shelf(m_high, m_highHz, m_highDb, true);
}

void ControlRoomShelf::process(float* left, float* right, int32_t frames)
{
    if (!m_on)
        return;
    const float gain = static_cast<float>(std::pow(10.0, m_volumeDb / 20.0));
    float* channels[2] = {left, right};
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            channels[c][i] = m_high.run(c, m_low.run(c, channels[c][i])) * gain;
}

} // namespace OVN::DSP

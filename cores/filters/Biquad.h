#pragma once
// Second-order filter section in trapezoidal state-variable form (shelves and bells), with its
// coefficient design. The owner runs it per sample on the audio thread; nothing allocates.

#include "cores/filters/SvfPassFilter.h"

#include <cmath>

namespace OVN::DSP {

struct Biquad {
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float bp = 0.0f;
    float lp = 0.0f;
    float d = 0.0f;
    float in = 0.0f;
    float g = 0.0f;
    float k = 0.0f;
    float scale = 1.0f;

    float run(float x)
    {
        in = x;
        d = x - ic2;
        bp = a1 * ic1 + a2 * d;
        lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = ovn::sonbrix::dsp::SvfPassFilter::flushTiny(2.0f * bp - ic1);
        ic2 = ovn::sonbrix::dsp::SvfPassFilter::flushTiny(2.0f * lp - ic2);
        return m0 * x + m1 * bp + m2 * lp;
    }
    void clearStates() { ic1 = ic2 = 0.0f; }
};

// Kind 0 low shelf, 1 high shelf, 2 bell; any other kind leaves the section as it is. The
// corner is prewarped by three terms of the tangent series; the states are not touched.
inline void computeBiquadCoefficients(Biquad& section, float frequencyHz, float q, float gainDb, int kind,
                                      float sampleRate)
{
    if (kind < 0 || kind > 2)
        return;
    const float a = std::pow(10.0f, gainDb / 40.0f);
    const float b = 3.1415927f * frequencyHz / sampleRate;
    const float g0 = b + b * b * b / 3.0f + 2.0f * b * b * b * b * b / 15.0f;
    float g = g0;
    float k = 1.0f / q;
    switch (kind) {
    case 0:
        g = g0 / std::sqrt(a);
        section.m0 = 1.0f;
        section.m1 = k * (a - 1.0f);
        section.m2 = a * a - 1.0f;
        break;
    case 1:
        g = g0 * std::sqrt(a);
        section.m0 = a * a;
        section.m1 = k * (1.0f - a) * a;
        section.m2 = 1.0f - a * a;
        break;
    default:
        k = 1.0f / (q * a);
        section.m0 = 1.0f;
        section.m1 = k * (a * a - 1.0f);
        section.m2 = 0.0f;
        break;
    }
    section.a1 = 1.0f / (1.0f + g * (g + k));
    section.a2 = g * section.a1;
    section.a3 = g * section.a2;
    section.g = g;
    section.k = k;
}

} // namespace OVN::DSP

#include "cores/filters/Biquad.h"

#include <cmath>

namespace OVN::DSP {

float computeBiquadCoefficients(Biquad& section, float frequencyHz, float q, float gainDb, int32_t kind,
                                float sampleRate)
{
    const float a = std::pow(10.0f, gainDb / 40.0f);
    const auto x = static_cast<float>(3.141592653589793 * static_cast<double>(frequencyHz) / sampleRate);
    const float x2 = x * x;
    // tan(x) by three terms of its series.
    const float t = x + x * x2 * 0.33333334f + x * x2 * x2 * 0.13333334f;
    float g = 0.0f;
    float k = 0.0f;
    float result = 0.0f;
    switch (kind) {
    case 0:
        g = t / std::sqrt(a);
        k = 1.0f / q;
        section.m0 = 1.0f;
        section.m1 = (a - 1.0f) / q;
        section.m2 = a * a - 1.0f;
        result = -1.0f;
        break;
    case 1:
        g = t * std::sqrt(a);
        k = 1.0f / q;
        section.m0 = a * a;
        section.m1 = (1.0f - a) * a / q;
        section.m2 = 1.0f - a * a;
        result = 1.0f - a * a;
        break;
    case 2:
        g = t;
        k = 1.0f / (q * a);
        section.m0 = 1.0f;
        section.m1 = (a * a - 1.0f) / (q * a);
        section.m2 = 0.0f;
        result = g;
        break;
    default:
        return a;
    }
    section.a1 = 1.0f / (1.0f + g * (g + k));
    section.a2 = g * section.a1;
    section.a3 = g * section.a2;
    section.g = g;
    section.k = k;
    return result;
}

} // namespace OVN::DSP

#pragma once
// Second-order Butterworth pass filter (high-pass and low-pass outputs at once) in trapezoidal
// state-variable form, with its corner prewarped by three terms of the tangent series. The
// fixed filters of the amplifier cores; audio thread, no allocation.

#include <cmath>

namespace ovn::sonbrix::dsp {

struct SvfPassFilter {
    // Integrator states that decay on silence are set to 0 before they reach the subnormal
    // range, where arithmetic is slow.
    static constexpr float kTinyState = 1e-30f;
    static float flushTiny(float x) { return std::fabs(x) < kTinyState ? 0.0f : x; }
    // tan(x) by x + x^3/3 + 2x^5/15.
    static float tangentSeries(float x) { return x + x * x * x / 3.0f + 2.0f * x * x * x * x * x / 15.0f; }
    static constexpr float kPi = 3.1415927f;

    float cutoff = 0.0f;
    float piOverRate = 0.0f;
    float lp = 0.0f;
    float hp = 0.0f;
    float k = 1.4142135f;
    float g = 0.0f;
    float d = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    void prepare(float internalRate)
    {
        piOverRate = kPi / internalRate;
        g = tangentSeries(cutoff * piOverRate);
        k = 1.4142135f;
        d = 1.0f / (g * g + 2.0f * 0.70710677f * g + 1.0f);
    }
    // One sample; returns the high-pass output (lp holds the low-pass one).
    float run(float x)
    {
        const float bp = d * (g * (x - s2) + s1);
        s1 = flushTiny(2.0f * bp - s1);
        const float s2New = s2 + 2.0f * g * bp;
        lp = 0.5f * (s2 + s2New);
        s2 = flushTiny(s2New);
        hp = x - k * bp - lp;
        return hp;
    }
    void clear() { lp = hp = s1 = s2 = 0.0f; }
};

} // namespace ovn::sonbrix::dsp

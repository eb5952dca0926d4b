#pragma once
// Low shelf of gain K in trapezoidal state-variable form: out = x + (K - 1) lp + 2R (sqrt(K) - 1)
// bp, with the corner frequency / K^(1/4) prewarped by three terms of the tangent series.
// Audio thread (compute also on the preparing thread); no allocation.

#include "cores/filters/SvfPassFilter.h"

#include <cmath>

namespace ovn::sonbrix::dsp {

struct SvfShelfFilter {
    float frequency = 1000.0f;
    float gain = 1.0f; // K
    float lowMix = 0.0f; // K - 1
    float bandMix = 0.0f; // 2R (sqrt(K) - 1)
    float piOverRate = 0.0f;
    float r = 0.70710677f;
    float twoR = 1.4142135f;
    float g = 0.0f;
    float d = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float lp = 0.0f;
    float bp = 0.0f;

    void setDamping(float damping)
    {
        r = damping;
        twoR = 2.0f * damping;
    }
    // Coefficients from frequency, gain, R and piOverRate.
    void compute()
    {
        const float root = std::sqrt(gain);
        lowMix = gain - 1.0f;
        bandMix = twoR * (root - 1.0f);
        g = SvfPassFilter::tangentSeries(frequency / std::sqrt(root) * piOverRate);
        d = 1.0f / (g * g + twoR * g + 1.0f);
    }
    // One sample of the integrators; lp and bp hold the outputs the owner mixes.
    void run(float x)
    {
        bp = d * (g * (x - s2) + s1);
        s1 = SvfPassFilter::flushTiny(2.0f * bp - s1);
        const float s2New = s2 + 2.0f * g * bp;
        lp = 0.5f * (s2 + s2New);
        s2 = SvfPassFilter::flushTiny(s2New);
    }
    // x + (K - 1) lp + 2R (sqrt(K) - 1) bp.
    float shelved(float x) const { return x + lowMix * lp + bandMix * bp; }
    void clear() { s1 = s2 = lp = bp = 0.0f; }
};

} // namespace ovn::sonbrix::dsp

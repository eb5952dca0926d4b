#pragma once
// Second-order filter section in trapezoidal state-variable form with an output mix (low and
// high shelves, bell), and the function that computes its coefficients. The owner runs the
// step per sample on the audio thread; coefficients may be computed there as well (nothing
// allocates).

#include <cstdint>

namespace OVN::DSP {

struct Biquad {
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float band = 0.0f;
    float low = 0.0f;
    float difference = 0.0f;
    float lastInput = 0.0f;
    float spare = 0.0f;
    float g = 0.0f;
    float k = 0.0f;
    float outputGain = 1.0f;

    // One sample (the output gain is not applied). States that decay on silence are set to 0
    // before they reach the subnormal range, where arithmetic is slow.
    float run(float x)
    {
        constexpr float kTiny = 1e-30f;
        const float d = x - ic2eq;
        const float b = a1 * ic1eq + a2 * d;
        const float l = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * b - ic1eq;
        ic2eq = 2.0f * l - ic2eq;
        if (ic1eq < kTiny && ic1eq > -kTiny)
            ic1eq = 0.0f;
        if (ic2eq < kTiny && ic2eq > -kTiny)
            ic2eq = 0.0f;
        lastInput = x;
        band = b;
        low = l;
        difference = d;
        return m0 * x + m1 * b + m2 * l;
    }
    void clear() { ic1eq = ic2eq = 0.0f; }
};

// Coefficients of kind 0 (low shelf), 1 (high shelf) or 2 (bell) at frequencyHz with the
// given Q and gain in dB; the states are not touched, any other kind leaves the section as it
// is. Returns -1 (low shelf), 1 - A^2 (high shelf), g (bell) or A (other kinds), where
// A = 10^(gainDb / 40).
float computeBiquadCoefficients(Biquad& section, float frequencyHz, float q, float gainDb, int32_t kind,
                                float sampleRate);

} // namespace OVN::DSP

#pragma once
// The shared exponential table behind the effects' level and pitch mappings: 2401 points of
// 2^(i/60 - 20) (i = 0..2400) with the slope to the next point, read with linear
// interpolation. Filled once by a static initialiser when the program loads and only read
// afterwards, so any thread (the audio thread included) may read it.

#include <cstdint>

namespace OVN::DSP {

class Exp2Table {
public:
    static constexpr int32_t kLastIndex = 2400;
    // Index of the value 1.0 (2^0).
    static constexpr float kUnityIndex = 1200.0f;

    // value[i] + (x - i) * slope[i] with i = x truncated toward zero; 0 below the table (and
    // for a position that is not a number), 2^20 from index 2400 on.
    static float lookup(float x) noexcept
    {
        if (x >= static_cast<float>(kLastIndex))
            return s_value[kLastIndex];
        if (!(x > -1.0f))
            return 0.0f;
        const auto i = static_cast<int32_t>(x);
        return s_value[i] + (x - static_cast<float>(i)) * s_slope[i];
    }

    static float value(int32_t i) noexcept { return s_value[i]; }
    static float slope(int32_t i) noexcept { return s_slope[i]; }

private:
    static float s_value[kLastIndex + 1];
    static float s_slope[kLastIndex + 1];
    friend struct Exp2TableFiller;
};

// 440 * 2^((v - 69) / 12) Hz for a pitch v in semitones on the MIDI note scale.
inline float noteToFrequency(float v) noexcept { return Exp2Table::lookup(5.0f * v + 1381.8816f); }
// The linear gain 10^(d / 20) of a level of d decibels.
inline float decibelsToGain(float d) noexcept { return Exp2Table::lookup(9.965784f * d + 1200.0f); }

} // namespace OVN::DSP

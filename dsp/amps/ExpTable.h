#pragma once
// The amplifier models' shared exponential table (2^(i/60 - 20), i = 0..2400) and the pitch
// and level conversions built on it. Filled by a static initialiser before main; read-only
// afterwards, so every thread reads it without locking.

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

class ExpTable {
public:
    static constexpr int kLastIndex = 2400;
    static constexpr int kStepsPerOctave = 60;

    struct Entry {
        float value;
        float slope;
    };

    // Linear interpolation at position x: 0 below 0, 2^20 from 2400 on.
    static float lookup(float x)
    {
        // Range checks first: converting a NaN or huge float to int is undefined.
        if (x >= static_cast<float>(kLastIndex))
            return s_entries[kLastIndex].value;
        if (!(x > -1.0f))
            return 0.0f;
        const int i = static_cast<int>(x); // truncates toward zero: -1 < x < 0 gives 0
        if (x < 0.0f)
            return 0.0f;
        const Entry& e = s_entries[i];
        return e.value + (x - static_cast<float>(i)) * e.slope;
    }
    static const Entry& entry(int i) { return s_entries[i]; }

private:
    struct Filler {
        Filler();
    };
    static Entry s_entries[kLastIndex + 1];
    static Filler s_filler;
};

// 440 * 2^((p - 69) / 12) Hz, within about p = -276..204.
inline float pitchToHz(float pitch) { return ExpTable::lookup(pitch * 5.0f + 1381.8816f); }
// 10^(d / 20), within about -120..+120 dB.
inline float dbToGain(float decibels) { return ExpTable::lookup(decibels * 9.965784f + 1200.0f); }
// The inverse of pitchToHz.
inline float hzToPitch(float hz) { return std::log(hz) * 17.31234f - 36.37632f; }
// One-pole coefficient of frequency f for the frequency factor w = 6.283 / internal rate.
inline float onePoleCoef(float hz, float w) { return std::min(1.0f, hz * w); }

} // namespace OVN::DSP

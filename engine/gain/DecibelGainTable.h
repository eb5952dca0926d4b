#pragma once
// The shared table that turns a level into a linear gain factor by lookup with linear
// interpolation instead of a power function. Filled once when the module is loaded, then only
// read, from any thread, the audio thread included; no lock.

#include <array>
#include <cstddef>
#include <cstdint>

namespace OVN::DSP {

class DecibelGainTable {
public:
    // Entry i holds the gain 2^(i / 60 - 20): one step is 1/60 of a doubling (0.1003433 dB).
    static constexpr int32_t kLastIndex = 2400;
    static constexpr int32_t kStepsPerDoubling = 60;
    static constexpr int32_t kLowestExponent = -20;
    // The index of gain 1.0, and index steps per decibel (60 / (20 log10 2)).
    static constexpr float kUnityIndex = 1200.0f;
    static constexpr float kStepsPerDecibel = 9.965784f;

    struct Entry {
        float value;
        float delta; // to the next entry's value; 0 for the last
    };

    DecibelGainTable();

    // The process-wide table, filled before first use.
    static const DecibelGainTable& shared();

    // Gain at a fractional index: value(n) + (index - n) x delta(n) with n its integer part;
    // value(2400) from n = 2400 on, 0 below index 0.
    float lookup(float index) const {
        const int32_t n = int32_t(index);
        if (n >= kLastIndex)
            return m_entries[kLastIndex].value;
        if (n < 0)
            return 0.0f;
        const Entry& entry = m_entries[std::size_t(n)];
        return entry.value + (index - float(n)) * entry.delta;
    }
    // The index of a level in decibels.
    static float indexForDecibels(float decibels) { return kUnityIndex + kStepsPerDecibel * decibels; }

    const Entry& entry(int32_t index) const { return m_entries[std::size_t(index)]; }

private:
    std::array<Entry, kLastIndex + 1> m_entries;
};

} // namespace OVN::DSP

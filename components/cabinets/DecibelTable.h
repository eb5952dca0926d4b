#pragma once
// The shared level table of the DSP code: 2401 gains 1/60 of a doubling apart (point 1200 is
// 0 dB) with their slopes, for dB-to-gain conversion by linear interpolation, and the way
// back to a normalised value in a level range. Read-only after its first use; any thread.

namespace OVN::DSP {

class DecibelTable {
public:
    static constexpr int kPoints = 2401;
    static constexpr int kZeroDbPoint = 1200;

    // Linear gain of a level in dB: 0 below the table, the last value above it.
    static float gain(float db);
    // clamp((20 log10(gain) - minDb) / (maxDb - minDb), 0, 1).
    static float normalised(float gain, float minDb, float maxDb);
    // The level a normalised value stands for in the range.
    static float level(float normalised, float minDb, float maxDb) { return minDb + (maxDb - minDb) * normalised; }
    // The frequency of a MIDI note through the same table.
    static float noteFrequency(float note);
};

} // namespace OVN::DSP

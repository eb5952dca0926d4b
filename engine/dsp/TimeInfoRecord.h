#pragma once
// The engine's record of the host transport for one host block: filled by the instrument
// (or by the metronome while it keeps its own time) on the audio thread and handed to the
// time-info broadcaster, which passes it on to the effects that want the whole record.

#include <cstdint>

namespace OVN::DSP {

struct TimeInfoRecord {
    // Bits of flags.
    static constexpr uint32_t kPlaying = 0x2;
    static constexpr uint32_t kLooping = 0x4;
    static constexpr uint32_t kBarStartValid = 0x800;
    static constexpr uint32_t kCycleValid = 0x1000;
    static constexpr uint32_t kTempoAndSignatureValid = 0x2000;

    uint32_t flags = 0;
    // Beats per minute; 120 when the host gives none.
    float tempo = 120.0f;
    // Song position in quarter notes, and the same as whole quarter notes plus a fraction
    // counted in 1/240000 of a quarter note.
    double songPosition = 0.0;
    int32_t songPositionBeats = 0;
    uint32_t songPositionTicks = 0;
    double barStartPosition = 0.0;
    int32_t timeSignatureNumerator = 4;
    int32_t timeSignatureDenominator = 4;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;

    bool isPlaying() const { return (flags & kPlaying) != 0; }
};

} // namespace OVN::DSP

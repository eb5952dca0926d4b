#pragma once
// A position on the host's time line in fixed point (whole beats and 1/240000 beats) with the
// same position in beats as a double. A value type, used on the audio thread.

#include <compare>
#include <cstdint>

namespace OVN::AB {

struct MusicalPosition {
    static constexpr uint32_t kTicksPerBeat = 240000;

    int32_t beats = 0;
    uint32_t ticks = 0; // 0 .. kTicksPerBeat - 1
    double position = 0.0;

    MusicalPosition() = default;
    MusicalPosition(int32_t wholeBeats, uint32_t beatTicks)
        : beats(wholeBeats), ticks(beatTicks), position(beatsOf(wholeBeats, beatTicks)) {}

    // The fixed point of a position in beats: ticks rounded, carried or borrowed into 0..239999.
    // Saturates to (smallest i32, 0) at or below the i32 range or for NaN, and to
    // (largest i32, 0) at or above it; `position` keeps the given value.
    static MusicalPosition fromBeats(double beats);
    static double beatsOf(int32_t beats, uint32_t ticks) { return double(ticks) / kTicksPerBeat + beats; }

    // Recomputes `position` from the fixed point.
    void updatePosition() { position = beatsOf(beats, ticks); }
    // In ticks, for exact arithmetic on the fixed point.
    int64_t totalTicks() const { return int64_t(beats) * kTicksPerBeat + ticks; }
    static MusicalPosition fromTicks(int64_t ticks);

    // this - other in beats, taken on the fixed point with a borrow.
    double beatsSince(const MusicalPosition& other) const;

    // Beats, then ticks; the double plays no part.
    bool operator==(const MusicalPosition& other) const { return beats == other.beats && ticks == other.ticks; }
    std::strong_ordering operator<=>(const MusicalPosition& other) const {
        if (auto order = beats <=> other.beats; order != 0)
            return order;
        return ticks <=> other.ticks;
    }
};

} // namespace OVN::AB

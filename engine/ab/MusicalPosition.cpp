#include "engine/ab/MusicalPosition.h"

#include <cmath>
#include <limits>

namespace OVN::AB {

MusicalPosition MusicalPosition::fromBeats(double beats) {
    MusicalPosition result;
    result.position = beats;
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    if (std::isnan(beats) || beats <= kLowest) {
        result.beats = std::numeric_limits<int32_t>::min();
        return result;
    }
    if (beats >= kHighest) {
        result.beats = std::numeric_limits<int32_t>::max();
        return result;
    }
    int64_t whole = int64_t(std::trunc(beats));
    int64_t ticks = std::llround((beats - double(whole)) * kTicksPerBeat);
    while (ticks < 0) {
        ticks += kTicksPerBeat;
        --whole;
    }
    while (ticks >= int64_t(kTicksPerBeat)) {
        ticks -= kTicksPerBeat;
        ++whole;
    }
    // A carry or borrow at the very edge of the range saturates like the range itself.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
        result.beats = whole < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        return result;
    }
    result.beats = int32_t(whole);
    result.ticks = uint32_t(ticks);
    return result;
}

MusicalPosition MusicalPosition::fromTicks(int64_t ticks) {
    int64_t whole = ticks / kTicksPerBeat;
    int64_t rest = ticks % kTicksPerBeat;
    if (rest < 0) {
        rest += kTicksPerBeat;
        --whole;
    }
    return MusicalPosition(int32_t(whole), uint32_t(rest));
}

double MusicalPosition::beatsSince(const MusicalPosition& other) const {
    const bool borrow = ticks < other.ticks;
    const int64_t wholeBeats = int64_t(beats) - other.beats - (borrow ? 1 : 0);
    const uint32_t tickPart = (borrow ? ticks + kTicksPerBeat : ticks) - other.ticks;
    return double(wholeBeats) + double(tickPart) / kTicksPerBeat;
}

} // namespace OVN::AB

#pragma once
// Multiplies a range of one channel's frames by a gain that moves linearly from a start to an
// end value (the audio rack's hand-over fades). Any thread; allocates nothing.

#include <cstdint>

namespace OVN::VLTR::AUDIO {

class GainRamp {
public:
    // Frames [start, start + count) of samples. With from != to (a NaN counts as different)
    // and count != 1 the gain advances by (to - from) / (count - 1) per frame (by 1 step for
    // two frames), by repeated addition, so the first frame gets from and the last one, up to
    // rounding, to. Otherwise every frame is multiplied by to; a gain of exactly 1 leaves the
    // frames untouched.
    static void apply(float* samples, float from, float to, uint32_t start, uint32_t count) noexcept;
};

} // namespace OVN::VLTR::AUDIO

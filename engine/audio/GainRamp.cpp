#include "engine/audio/GainRamp.h"

namespace OVN::VLTR::AUDIO {

void GainRamp::apply(float* samples, float from, float to, uint32_t start, uint32_t count) noexcept
{
    float* frames = samples + start;
    // Written as a negated equality so that a NaN on either side takes the ramp.
    const bool constant = !(from != to) || count == 1;
    if (!constant) {
        if (count == 0)
            return;
        const float divisor = count >= 3 ? static_cast<float>(count - 1) : 1.0f;
        const float step = (to - from) / divisor;
        float gain = from;
        for (uint32_t i = 0; i < count; ++i) {
            frames[i] *= gain;
            gain += step;
        }
        return;
    }
    if (to == 1.0f)
        return;
    for (uint32_t i = 0; i < count; ++i)
        frames[i] *= to;
}

} // namespace OVN::VLTR::AUDIO

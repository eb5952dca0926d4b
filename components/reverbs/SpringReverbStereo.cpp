#include "components/reverbs/SpringReverbStereo.h"

namespace OVN::DSP {

namespace {

// Springs 1 and 2 take the left channel, 3 and 4 the right; each pair is one short and one
// long spring, slightly detuned against the other pair.
constexpr SpringReverbBase<4>::SpringConstants kSpringConstants[4] = {
    {1.0f, 120.0f, 0.9f, 1.15f, 1.135f},
    {1.29f, 116.0f, 0.9f, 1.5f, 1.135f},
    {1.01f, 120.0f, 0.9f, 1.15f, 1.135f},
    {1.28f, 116.0f, 0.9f, 1.5f, 1.135f},
};

} // namespace

bool SpringReverbStereo::init()
{
    setSpringConstants(kSpringConstants);
    return SpringReverbBase<4>::init();
}

void SpringReverbStereo::process(const float* const* inputs, float* const* outputs, int32_t frames)
{
    if (!hasBuffers())
        return;
    beginSpan();
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float left = inLeft[i];
        const float right = inRight[i];
        const float springInput[kLanes] = {left, left, right, right};
        float out4[kLanes];
        const float wet = tick(springInput, out4);
        outLeft[i] = left + wet * (out4[0] + out4[1] - left);
        outRight[i] = right + wet * (out4[2] + out4[3] - right);
    }
}

} // namespace OVN::DSP

#pragma once
// The mono spring reverb of an amplifier model: two springs fed by one signal. The owner
// calls beginSpan before each span and processSample inside its own sample loop, and mixes
// the returned wet signal itself; updateBlock once per internal block. All three run on the
// audio thread, setters on any thread.

#include "components/reverbs/SpringReverbBase.h"

#include <cstdint>

namespace OVN::DSP {

class SpringReverbMono : public SpringReverbBase<2> {
public:
    SpringReverbMono() = default;
    ~SpringReverbMono() override = default;

    // Audio thread, once prepared (hasBuffers): one input sample; returns the wet gain times
    // both springs' output.
    float processSample(float input)
    {
        const float springInput[kLanes] = {input, input, 0.0f, 0.0f};
        float out4[kLanes];
        const float wet = tick(springInput, out4);
        return wet * (out4[0] + out4[1]);
    }

    // Audio thread: the wet signal of a span (input and wet may be the same buffer).
    void process(const float* input, float* wet, int32_t frames);

protected:
    bool init() override;
};

} // namespace OVN::DSP

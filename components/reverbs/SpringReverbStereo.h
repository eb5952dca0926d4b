#pragma once
// The stereo spring reverb: four springs, two fed by each channel, mixed back onto the dry
// signal by the Mix setting. process and updateBlock run on the audio thread (the owner runs
// process only while the effect is on or fading out); setters on any thread.

#include "components/reverbs/SpringReverbBase.h"

#include <cstdint>

namespace OVN::DSP {

class SpringReverbStereo : public SpringReverbBase<4> {
public:
    SpringReverbStereo() = default;
    ~SpringReverbStereo() override = default;

    // Audio thread: two channels, left 0 and right 1; inputs and outputs may be the same.
    void process(const float* const* inputs, float* const* outputs, int32_t frames);

protected:
    bool init() override;
};

} // namespace OVN::DSP

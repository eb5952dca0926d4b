#pragma once
// The face of the output peak limiter as the input/output stage sees it: an effect with
// three normalised settings, a per-frame step applied in place on a channel pair and a
// control pass per internal block. The engine declares it; the dynamics effects implement it
// and are installed through DynamicsFactory. Settings and switch drivers may be called from
// any thread; process and control run on the audio thread.

#include "engine/dsp/EffectBase.h"

#include <cstdint>

namespace OVN::DSP {

class OutputLimiter : public EffectBase {
public:
    // Ceiling: 0..1 maps linearly onto -40..+40 dB.
    virtual void setParamLimit(float value) = 0;
    // Time the limit gain is held after a peak before it recovers.
    virtual void setParamHold(float value) = 0;
    // Speed at which the limit gain recovers once the hold has run out.
    virtual void setParamRelease(float value) = 0;

    // Audio thread: the limiter's per-frame step, in place on n frames of the pair.
    virtual void process(float* left, float* right, int32_t n) noexcept = 0;
    // Audio thread, once per internal block: switch ramps, hold count-down, release.
    virtual void control() noexcept = 0;

    // The current limiting gain: 1 while not limiting, down to 1e-6 while limiting.
    virtual float limitGain() const = 0;
};

} // namespace OVN::DSP

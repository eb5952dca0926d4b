#pragma once
// The face of the input gate (a noise-reduction effect) as the audio input unit sees it: a
// threshold that can be learned from the signal, a per-frame detection and gain stage that
// blends the gated pair with the input, and a control pass per internal block. The engine
// declares it; the dynamics effects implement it and are installed through DynamicsFactory.
// Settings, learning requests and readings may be used from any thread; process and control
// run on the audio thread.

#include "engine/dsp/EffectBase.h"

#include <cstdint>

namespace OVN::DSP {

class InputGate : public EffectBase {
public:
    // Normalised threshold t: the gate opens above 90 t - 80 dB.
    virtual void setThreshold(float t) = 0;
    virtual float getThreshold() const = 0;
    // Starts learning the threshold from the signal that follows.
    virtual void learnThreshold() = 0;
    virtual bool isLearning() const = 0;
    // True once when learning has moved the threshold since the last call.
    virtual bool takeLearnedThreshold() = 0;
    virtual void setParamRelease(float value) = 0;
    virtual void setParamHissFilter(float value) = 0;
    // Current gain of the gate, 0 (closed) .. 1 (open).
    virtual float getGain() const = 0;

    // Audio thread: n frames of the pair in place; each output frame is
    // share x gated + (1 - share) x input, with share = shareStart + shareStep x frame index.
    virtual void process(float* left, float* right, int32_t n, float shareStart, float shareStep) noexcept = 0;
    // Audio thread, once per internal block.
    virtual void control() noexcept = 0;
};

} // namespace OVN::DSP

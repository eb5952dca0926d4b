#pragma once
// The noise gate unit's effect object: the gate DSP plus what the unit's parameters need of
// it: the threshold setter and getter (which reads a finished learn back as a normalised
// value), the learn button and the gate lamp. Setters and getters run on whichever thread
// changes or polls a parameter; the rest as NoiseGate.

#include "components/dynamics/dsp/NoiseGate.h"

#include <atomic>

namespace OVN::VLTR::COMP {

class NoiseGateAudioData : public OVN::DSP::NoiseGate {
public:
    void setThreshold(float x);
    // The normalised threshold last given, or the learned one (once, after a learn).
    float getThreshold() const;
    // true starts a learn; false does nothing.
    void learnThreshold(bool on);
    bool getLearnButtonState() const { return isLearning(); }
    float displayGateLamp() const { return gateLamp(); }

private:
    mutable std::atomic<float> m_thresholdCache{0.0f};
};

} // namespace OVN::VLTR::COMP

#pragma once
// Value adaptor of a stereo-switchable unit's stereo switch ("CASSt"): caches the switch
// and, when the value changes and is to be applied, asks the unit's stereo wrapper to switch
// (at once while it is off, through a fade while it runs). Runs on the user-interface and
// audio threads alike.

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

class ComponentStereoAdaptor : public ValueAdaptor<bool> {
public:
    float toNormalized(bool value) const override;
    bool fromNormalized(float normalized) const override;
    // effect: the unit's OVN::DSP::EffectBaseStereoBase.
    void set(void* effect, bool value, bool apply) override;
    bool get(void* effect, bool useLastWritten) override;

private:
    std::atomic<bool> m_cached{false};
};

} // namespace OVN::VLTR::COMP

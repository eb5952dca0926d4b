#pragma once
// Value adaptor of a read-only meter of a stereo-wrapped effect (a drive lamp): writing does
// nothing, reading asks the getter of the left instance, and in stereo mode the mean of both
// instances. Read on the user-interface thread while the audio thread runs the effect; the
// getter reads the DSP's level without lock.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ValueAdaptor.h"

namespace OVN::VLTR::COMP {

template <class D, float (D::*Getter)() const>
class EffectGetValueAdaptorStereo : public ValueAdaptor<float> {
public:
    float toNormalized(float value) const override { return value; }
    float fromNormalized(float normalized) const override { return normalized; }
    void set(void* /*effect*/, float /*value*/, bool /*apply*/) override {}
    // effect: the binding's OVN::DSP::EffectBaseStereo<D>.
    float get(void* effect, bool /*useLastWritten*/) override
    {
        if (effect == nullptr)
            return 0.0f;
        const auto* wrapper = static_cast<const OVN::DSP::EffectBaseStereo<D>*>(effect);
        const float a = (wrapper->left().*Getter)();
        const float b = (wrapper->right().*Getter)();
        return wrapper->isStereo() ? (a + b) * 0.5f : a;
    }
};

} // namespace OVN::VLTR::COMP

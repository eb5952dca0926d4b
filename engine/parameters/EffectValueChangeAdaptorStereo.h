#pragma once
// Value adaptor of a parameter of a stereo-wrapped effect: remembers the value and, when it
// is to be applied, calls the wrapped class's setter with the unchanged value on the left and
// then on the right instance, so both channels always run with the same settings. Runs on
// whichever thread changes the parameter (user interface, or audio for automation and
// modulation); the setters themselves hand their values to the audio thread.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ValueAdaptor.h"

#include <atomic>
#include <cmath>
#include <type_traits>

namespace OVN::VLTR::COMP {

template <class T, class D, void (D::*Setter)(T)>
class EffectValueChangeAdaptorStereo : public ValueAdaptor<T> {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool>, "float knobs and bool switches");

public:
    float toNormalized(T value) const override
    {
        if constexpr (std::is_same_v<T, bool>)
            return value ? 1.0f : 0.0f;
        else
            return value;
    }
    T fromNormalized(float normalized) const override
    {
        if constexpr (std::is_same_v<T, bool>)
            return std::nearbyint(normalized) != 0.0f;
        else
            return normalized;
    }
    // effect: the binding's OVN::DSP::EffectBaseStereo<D>.
    void set(void* effect, T value, bool apply) override
    {
        m_cached.store(value, std::memory_order_relaxed);
        if (!apply || effect == nullptr)
            return;
        auto* wrapper = static_cast<OVN::DSP::EffectBaseStereo<D>*>(effect);
        (wrapper->left().*Setter)(value);
        (wrapper->right().*Setter)(value);
    }
    T get(void* /*effect*/, bool /*useLastWritten*/) override { return m_cached.load(std::memory_order_relaxed); }

private:
    std::atomic<T> m_cached{T()};
};

} // namespace OVN::VLTR::COMP

#include "engine/parameters/ComponentStereoAdaptor.h"

#include "engine/dsp/EffectBaseStereoBase.h"

#include <cmath>

namespace OVN::VLTR::COMP {

float ComponentStereoAdaptor::toNormalized(bool value) const
{
    return value ? 1.0f : 0.0f;
}

bool ComponentStereoAdaptor::fromNormalized(float normalized) const
{
    return std::nearbyint(normalized) != 0.0f;
}

void ComponentStereoAdaptor::set(void* effect, bool value, bool apply)
{
    if (m_cached.exchange(value, std::memory_order_relaxed) == value)
        return;
    if (!apply || effect == nullptr)
        return;
    static_cast<OVN::DSP::EffectBaseStereoBase*>(effect)->requestStereo(value);
}

bool ComponentStereoAdaptor::get(void* /*effect*/, bool /*useLastWritten*/)
{
    return m_cached.load(std::memory_order_relaxed);
}

} // namespace OVN::VLTR::COMP

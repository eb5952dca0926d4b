#include "components/dynamics/DynamicsEffects.h"

#include "components/dynamics/NoiseReduction.h"
#include "components/dynamics/VltrLimiter.h"

namespace OVN::DSP {

std::unique_ptr<OutputLimiter> DynamicsEffects::newOutputLimiter()
{
    return std::make_unique<VltrLimiter>();
}

std::unique_ptr<InputGate> DynamicsEffects::newInputGate()
{
    return std::make_unique<NoiseReduction>();
}

void DynamicsEffects::install()
{
    static DynamicsEffects instance;
    OVN::VLTR::AUDIO::DynamicsFactory::install(&instance);
}

} // namespace OVN::DSP

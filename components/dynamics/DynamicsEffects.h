#pragma once
// The dynamics effects that the fixed input and output units embed, offered to the engine
// through its DynamicsFactory. The module installs it once at start-up.

#include "engine/inout/DynamicsFactory.h"

namespace OVN::DSP {

class DynamicsEffects : public OVN::VLTR::AUDIO::DynamicsFactory {
public:
    std::unique_ptr<OutputLimiter> newOutputLimiter() override;
    std::unique_ptr<InputGate> newInputGate() override;

    // Installs the process-wide instance as the engine's dynamics factory.
    static void install();
};

} // namespace OVN::DSP

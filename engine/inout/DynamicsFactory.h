#pragma once
// Creates the dynamics effects that the fixed input and output units embed. The engine does
// not build them itself: the plug-in module installs the real factory at start-up, tests
// install fakes. Without a factory the units run without limiter and gate. Installed on the
// start-up thread before any unit exists; create runs on the user-interface thread.

#include <memory>

namespace OVN::DSP {
class InputGate;
class OutputLimiter;
} // namespace OVN::DSP

namespace OVN::VLTR::AUDIO {

class DynamicsFactory {
public:
    virtual ~DynamicsFactory() = default;

    virtual std::unique_ptr<OVN::DSP::OutputLimiter> newOutputLimiter() = 0;
    virtual std::unique_ptr<OVN::DSP::InputGate> newInputGate() = 0;

    // The factory is not owned; null removes it.
    static void install(DynamicsFactory* factory);
    static DynamicsFactory* installed();
};

} // namespace OVN::VLTR::AUDIO

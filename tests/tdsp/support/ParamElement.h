#pragma once
// An element with parameters for tests: opens the dispatcher's registration to the test, which
// registers and completes as an element's constructor would, and records the calls it sees.

#include "tdsp/dispatcher/ElementDispatcher.h"

#include <functional>
#include <vector>

namespace tdsp_test {

class ParamElement : public DSP::ElementDispatcher {
public:
    explicit ParamElement(DSP::ElementHost* host, String name = "Param Element")
        : ElementDispatcher(host, std::move(name), 48000.0f, DSP::ChannelConfig::Stereo)
    {
    }

    using ElementDispatcher::addPostRegistrationAction;
    using ElementDispatcher::changeSource;
    using ElementDispatcher::completeParamRegistration;
    using ElementDispatcher::isParamRegistrationComplete;
    using ElementDispatcher::newBoolValueCell;
    using ElementDispatcher::newFloatValueCell;
    using ElementDispatcher::newUIntValueCell;
    using ElementDispatcher::numPendingRegistrations;
    using ElementDispatcher::registerAtomicBoolParam;
    using ElementDispatcher::registerAtomicEnumParam;
    using ElementDispatcher::registerAtomicFloatParam;
    using ElementDispatcher::registerBoolParam;
    using ElementDispatcher::registerBoolParamFn;
    using ElementDispatcher::registerEnumParam;
    using ElementDispatcher::registerEnumParamFn;
    using ElementDispatcher::registerFloatParam;
    using ElementDispatcher::registerFloatParamFn;

    // Member setters for the member-function registrations.
    void setGain(float value) { memberCalls.push_back(value); }
    void setGainFromController(float value) { controllerMemberCalls.push_back(value); }

    std::vector<float> memberCalls;
    std::vector<float> controllerMemberCalls;
    std::vector<bool> paramsChangedCalls;
    std::vector<std::uint32_t> suspendCountAtSetter;
    int createdControllerSets = 0;
    std::function<void()> onParamsChanged;
    std::function<Controller::ControllerSet*()> createControllerSet;
    // Per processed chunk, on the audio side.
    std::function<void()> onProcess;

protected:
    void OnParamsChanged(bool changed) override
    {
        paramsChangedCalls.push_back(changed);
        if (onParamsChanged)
            onParamsChanged();
    }
    Controller::ControllerSet* CreateControllerSet() override
    {
        ++createdControllerSets;
        return createControllerSet ? createControllerSet() : ElementDispatcher::CreateControllerSet();
    }
    void ProcessImpl(std::uint32_t, float**) override
    {
        if (onProcess)
            onProcess();
    }
};

} // namespace tdsp_test

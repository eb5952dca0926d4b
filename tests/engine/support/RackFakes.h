#pragma once
// Small stand-ins for the rack objects around parameters and effects: a DSP effect with
// atomic fields and call counters, a unit that owns parameters, a host-automation database
// that records what it is told, and the user-interface poll of a bound parameter.

#include "engine/control/HostAutomationDatabase.h"
#include "engine/dsp/EffectBase.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/parameters/ParameterOwner.h"

#include <atomic>
#include <string>
#include <vector>

namespace vt_test {

// A DSP effect whose setters and getters store relaxed atomics, as effects must for values
// that both threads write.
class FakeEffect : public OVN::DSP::EffectBase {
public:
    // Live values.
    void setGain(float v) { gain.store(v, std::memory_order_relaxed); }
    float getGain() const { return gain.load(std::memory_order_relaxed); }
    void setSteps(int v) { steps.store(v, std::memory_order_relaxed); }
    int getSteps() const { return steps.load(std::memory_order_relaxed); }
    void setOn(bool v) { on.store(v, std::memory_order_relaxed); }
    bool getOn() const { return on.load(std::memory_order_relaxed); }

    std::atomic<float> gain{0.5f};
    std::atomic<int> steps{0};
    std::atomic<bool> on{false};

    // Life-cycle counters.
    int inits = 0, releases = 0, prepares = 0, resets = 0;
    std::atomic<int> switchOns{0}, switchOffs{0};
    bool lastSwitchOffFade = true;
    bool initResult = true;

    // Ends a running fade-out, as an effect does when its fade has run out.
    void fadeOutDone() { endFadeOut(); }

protected:
    bool init() override
    {
        ++inits;
        return initResult;
    }
    void release() override { ++releases; }
    void prepareEffect(float, int32_t, int32_t) override { ++prepares; }
    void resetEffect() override { ++resets; }
    void switchOn(bool) override { switchOns.fetch_add(1, std::memory_order_relaxed); }
    void switchOffEffect(bool fade) override
    {
        switchOffs.fetch_add(1, std::memory_order_relaxed);
        lastSwitchOffFade = fade;
    }
};

class FakeOwner : public OVN::VLTR::COMP::ParameterOwner {
public:
    explicit FakeOwner(void* effect = nullptr) : effect(effect) {}

    void onParameterChanged(OVN::VLTR::COMP::ParameterBase*) override { changes.fetch_add(1, std::memory_order_relaxed); }
    bool isInChain() const override { return inChain; }
    void* parameterEffect() override { return effect; }
    int32_t typeId() const override { return type; }
    bool isInDocumentRack() const override { return inDocumentRack; }
    bool isRackMacrosUnit() const override { return macros; }

    void* effect;
    std::atomic<int> changes{0};
    bool inChain = true;
    int32_t type = 1000;
    bool inDocumentRack = true;
    bool macros = false;
};

class FakeHostAutomation : public OVN::VLTR::DB::HostAutomationDatabase {
public:
    void parameterChanged(OVN::VLTR::COMP::ParameterBase* p) override
    {
        reports.fetch_add(1, std::memory_order_relaxed);
        lastReported.store(p->getNormalizedValue(), std::memory_order_relaxed);
    }
    void beginParameterEdit(OVN::VLTR::COMP::ParameterBase*) override { events.push_back("touch"); }
    void endParameterEdit(OVN::VLTR::COMP::ParameterBase*) override { events.push_back("release"); }

    std::atomic<int> reports{0};
    std::atomic<float> lastReported{-1.0f};
    std::vector<std::string> events;
};

// What the user interface does with a bound parameter every editor tick: pull the value out
// of the effect without a host report, then learn of changes through its own mask bit.
class FakeParameterView {
public:
    explicit FakeParameterView(OVN::VLTR::COMP::ParameterBase& parameter)
        : m_parameter(parameter), m_bit(parameter.allocateListenerBit())
    {
    }
    ~FakeParameterView() { m_parameter.releaseListenerBit(m_bit); }

    // True when the tick saw a change; value then holds the value re-read after it.
    bool tick(float& value)
    {
        m_parameter.setPolling(true);
        m_parameter.syncFromEffect();
        m_parameter.setPolling(false);
        if (!m_parameter.takeChange(m_bit))
            return false;
        m_parameter.getValue(value);
        return true;
    }
    uint32_t bit() const { return m_bit; }

private:
    OVN::VLTR::COMP::ParameterBase& m_parameter;
    uint32_t m_bit;
};

} // namespace vt_test

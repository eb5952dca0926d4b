#pragma once
// A small rack around test units: a root database with fake sub-databases that record what
// the units ask of them, a test unit with an audio binding over the fake effect (float,
// int and bool parameters besides "Pwr"), a container unit and a user-interface object.

#include "engine/comp/Component.h"
#include "engine/comp/ComponentAmp.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/comp/ComponentUI.h"
#include "engine/comp/ModulationSource.h"
#include "engine/comp/SignalRecord.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/control/MacroControlDatabase.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/LocalPresetsDB.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "support/RackFakes.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vt_test {

namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;

class RecordingHostAutomation : public FakeHostAutomation {
public:
    void addComponent(COMP::ComponentAudioBase* binding) override { added.push_back(binding); }
    void removeComponent(COMP::ComponentAudioBase* binding) override { removed.push_back(binding); }
    void rebuild() override { ++rebuilds; }

    std::vector<COMP::ComponentAudioBase*> added;
    std::vector<COMP::ComponentAudioBase*> removed;
    int rebuilds = 0;
};

class FakeModulationDatabase : public DB::ModulationDatabase {
public:
    void registerSource(COMP::ModulationSource* source) override { registered.insert(source); }
    void unregisterSource(COMP::ModulationSource* source) override { registered.erase(source); }
    // Runs on the audio thread too: only counts.
    void resetTargetsOfSource(COMP::ModulationSource*) override { resets.fetch_add(1, std::memory_order_relaxed); }

    std::set<COMP::ModulationSource*> registered;
    std::atomic<int> resets{0};
};

class FakeMacroDatabase : public DB::MacroControlDatabase {
public:
    void unlinkParameters(COMP::ComponentAudioBase* binding) override { unlinked.push_back(binding); }
    void relinkAssignments() override { ++relinks; }

    std::vector<COMP::ComponentAudioBase*> unlinked;
    int relinks = 0;
};

class FakeControl : public DB::RealTimeControlDatabase {
public:
    DB::ModulationDatabase* modulationDatabase() override { return &modulation; }
    DB::MacroControlDatabase* controllerDatabase() override { return &macros; }

    FakeModulationDatabase modulation;
    FakeMacroDatabase macros;
};

class FakePresets : public DB::LocalPresetsDB {
public:
    bool loadComponentPreset(COMP::Component*, const std::string& bank, const std::string& name) override
    {
        calls.push_back("load " + bank + "/" + name);
        return available.count(bank + "/" + name) != 0;
    }
    bool loadFirstComponentPreset(COMP::Component*) override
    {
        calls.push_back("first");
        return false;
    }
    bool applyComponentPreset(COMP::Component*, const std::string& bank, const std::string& name) override
    {
        calls.push_back("apply " + bank + "/" + name);
        return true;
    }

    std::set<std::string> available;
    std::vector<std::string> calls;
};

class FakeComponents : public DB::ComponentsDatabase {
public:
    const char* componentName(int32_t typeId) const override
    {
        auto it = names.find(typeId);
        return it != names.end() ? it->second.c_str() : nullptr;
    }
    bool defaultsToMono(int32_t typeId) const override { return mono.count(typeId) != 0; }
    DB::LocalPresetsDB* localPresets() override { return &presets; }

    std::map<int32_t, std::string> names;
    std::set<int32_t> mono;
    FakePresets presets;
};

class FakeRoot : public DB::Database {
public:
    FakeRoot() { attachRoot(this, this); }

    DB::SoundDatabase* soundDatabase() override { return &sound; }
    DB::ComponentsDatabase* componentsDatabase() override { return &components; }
    DB::RealTimeControlDatabase* realTimeControlDatabase() override { return &control; }

    void setRate(float rate, int32_t block)
    {
        m_sampleRate = rate;
        m_blockSize = block;
    }

    // Installs the host-automation lookup of every FakeRoot (and removes it again).
    static void installLookup()
    {
        DB::HostAutomationDatabase::setRootLookup([](DB::Database* root) -> DB::HostAutomationDatabase* {
            auto* fake = dynamic_cast<FakeRoot*>(root);
            return fake != nullptr ? &fake->host : nullptr;
        });
    }
    static void removeLookup() { DB::HostAutomationDatabase::setRootLookup(nullptr); }

    DB::SoundDatabase sound;
    FakeComponents components;
    FakeControl control;
    RecordingHostAutomation host;
};

// The fake effect with counters of what the process lists call.
class TestEffect : public FakeEffect {
public:
    std::atomic<int> processedFrames{0};
    std::atomic<int> controlSteps{0};
};

// The test binding: "Pwr" (units with an on/off switch), then a float "G" (gain, identity),
// an int "S" (steps 0..24) and a bool "M" (on), all stored, plus a modulation source.
class TestBinding : public COMP::ComponentAudio<TestEffect> {
public:
    using GainAdaptor = COMP::EffectValueChangeAdaptorDouble<TestEffect, COMP::IdentityValueConverter>;
    using StepsAdaptor = COMP::EffectValueChangeAdaptorDouble<TestEffect, COMP::LinearValueConverter<int>>;
    using ModeAdaptor = COMP::EffectValueChangeAdaptorDouble<TestEffect, COMP::BoolValueConverter>;

    void createParameters() override
    {
        ComponentAudioBase::createParameters();
        gain = addFloatParameter(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f), "Gain", "G",
                                 nullptr, true, true);
        steps = addIntParameter(new StepsAdaptor(&FakeEffect::setSteps, &FakeEffect::getSteps, {0, 24}), "Steps",
                                "S", nullptr, true, true);
        mode = addBoolParameter(new ModeAdaptor(&FakeEffect::setOn, &FakeEffect::getOn), "Mode", "M",
                                &ComponentAudioBase::boolDisplayText, true, true);
    }
    void registerModulationSources() override
    {
        if (withSource)
            addModulationSource(&source, "LFO Out", "LFO");
    }
    COMP::ProcessFunction processFunction() override { return processes ? &process : nullptr; }
    COMP::ControlFunction controlFunction() override { return &control; }
    void defineParameterDefaults() override { ++defaultsDefined; }
    void afterParametersRead() override { ++parametersRead; }

    static void process(void* effect, int32_t frames, const COMP::SignalRecord& record)
    {
        auto* e = static_cast<TestEffect*>(effect);
        e->processedFrames.fetch_add(frames, std::memory_order_relaxed);
        for (float* channel : record.buffers)
            if (channel != nullptr)
                channel[0] += 1.0f;
    }
    static void control(void* effect) { static_cast<TestEffect*>(effect)->controlSteps.fetch_add(1); }

    COMP::Parameter<float>* gain = nullptr;
    COMP::Parameter<int>* steps = nullptr;
    COMP::Parameter<bool>* mode = nullptr;
    COMP::ModulationSource source;
    bool withSource = false;
    bool processes = true;
    int defaultsDefined = 0;
    int parametersRead = 0;
};

class TestUI : public COMP::ComponentUI {
public:
    explicit TestUI(std::vector<int32_t>* seen) : m_seen(seen) {}
    void setViewMode(int32_t mode) override { m_seen->push_back(mode); }

private:
    std::vector<int32_t>* m_seen;
};

class TestUnit : public COMP::Component {
public:
    explicit TestUnit(int32_t type = 1000) : type(type) {}

    int32_t typeId() const override { return type; }
    COMP::ComponentAudioBase* createAudio() override
    {
        auto* binding = new TestBinding;
        binding->withSource = withSource;
        binding->processes = processes;
        return binding;
    }
    COMP::ComponentUI* createUI() override { return withUI ? new TestUI(&uiModes) : nullptr; }
    bool hasOnOffSwitch() const override { return onOffSwitch; }
    bool isFix() const override { return fix; }
    int32_t smallViewFlag() const override { return smallView; }
    int32_t midViewFlag() const override { return midView; }
    int32_t bigViewFlag() const override { return bigView; }

    TestBinding& binding() { return *static_cast<TestBinding*>(audio()); }
    TestEffect& effect() { return binding().dsp(); }
    // createAudioObject, createParameters, registerModulationSources, activate.
    void configure()
    {
        createAudioObject();
        audio()->createParameters();
        audio()->registerModulationSources();
        activate();
    }

    int32_t type;
    bool onOffSwitch = true;
    bool fix = false;
    bool withSource = false;
    bool processes = true;
    bool withUI = false;
    int32_t smallView = 0, midView = 0, bigView = 0;
    std::vector<int32_t> uiModes;
};

// A container unit: a unit whose own list holds children.
class TestContainer : public TestUnit, public DB::ComponentContainer {
public:
    TestContainer() : TestUnit(90000) {}
    bool isUnitContainer() const override { return true; }
};

} // namespace vt_test

#include "support/ComponentFakes.h"

#include "engine/control/ParameterDescription.h"
#include "engine/dsp/EffectBase.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vt_test;
using OVN::DSP::EffectBase;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ParameterBase;
using OVN::VLTR::DB::ParameterDescription;

namespace {

class AudioBindingTest : public testing::Test {
protected:
    AudioBindingTest() { root.adopt(&rack); }
    void SetUp() override { FakeRoot::installLookup(); }
    void TearDown() override { FakeRoot::removeLookup(); }

    std::unique_ptr<TestUnit> makeUnit(int32_t type = 1000, bool onOffSwitch = true, bool withSource = false)
    {
        auto unit = std::make_unique<TestUnit>(type);
        unit->onOffSwitch = onOffSwitch;
        unit->withSource = withSource;
        root.adopt(unit.get());
        unit->attachToRack(&rack);
        unit->configure();
        return unit;
    }
    static ParameterBase& pwr(TestUnit& unit) { return *unit.audio()->findParameter("Pwr"); }

    FakeRoot root;
    OVN::VLTR::DB::Rack rack;
};

TEST_F(AudioBindingTest, PwrSwitchesTheEffectWithFadeOnlyOnAChange)
{
    auto unit = makeUnit();
    TestEffect& effect = unit->effect();
    const int offsBefore = effect.switchOffs;
    pwr(*unit).setValue(true); // already on: nothing
    EXPECT_EQ(effect.switchState(), EffectBase::kOff);
    EXPECT_EQ(effect.switchOns, 0);

    pwr(*unit).setValue(false);
    EXPECT_EQ(effect.switchOffs, offsBefore); // an effect that is off stays untouched
    pwr(*unit).setValue(true);
    EXPECT_EQ(effect.switchState(), EffectBase::kOn);
    EXPECT_EQ(effect.switchOns, 1);
    pwr(*unit).setValue(false);
    EXPECT_EQ(effect.switchState(), EffectBase::kSwitchingOff);
    EXPECT_TRUE(effect.lastSwitchOffFade);
    effect.fadeOutDone();
    EXPECT_EQ(effect.switchState(), EffectBase::kOff);
    EXPECT_TRUE(unit->isSwitchedOff());
    EXPECT_TRUE(unit->audio()->isOff());
}

TEST_F(AudioBindingTest, SwitchOffDuringAFadeOut)
{
    auto unit = makeUnit();
    TestEffect& effect = unit->effect();
    unit->switchOn(false);
    unit->switchOff(true);
    const int offs = effect.switchOffs;
    unit->switchOff(true); // the running fade is not restarted
    EXPECT_EQ(effect.switchOffs, offs);
    EXPECT_EQ(effect.switchState(), EffectBase::kSwitchingOff);
    unit->switchOff(false);
    EXPECT_EQ(effect.switchState(), EffectBase::kOff);
    EXPECT_FALSE(effect.lastSwitchOffFade);
}

TEST_F(AudioBindingTest, OrdinarySwitchOnResetsAStoppedEffectAndShowsPwrOn)
{
    auto unit = makeUnit();
    TestEffect& effect = unit->effect();
    pwr(*unit).setValue(false);
    const int resets = effect.resets;
    unit->audio()->switchOn(true);
    EXPECT_EQ(effect.switchState(), EffectBase::kOn);
    EXPECT_EQ(effect.resets, resets + 1);
    bool on = false;
    pwr(*unit).getValue(on);
    EXPECT_TRUE(on);
    // A running effect is not reset again.
    unit->audio()->switchOn(true);
    EXPECT_EQ(effect.resets, resets + 1);
}

TEST_F(AudioBindingTest, SwitchingOffAModulatorResetsItsTargets)
{
    auto modulator = makeUnit(1000, true, true);
    modulator->switchOn(false);
    modulator->switchOff(true);
    EXPECT_EQ(root.control.modulation.resets, 1);
    auto plain = makeUnit();
    plain->switchOff(true);
    EXPECT_EQ(root.control.modulation.resets, 1);
    // While suspended nothing but the switch happens.
    modulator->switchOn(false);
    modulator->suspend();
    EXPECT_EQ(root.control.modulation.resets, 1);
}

TEST_F(AudioBindingTest, ResetToDefaultsKeepsPwr)
{
    auto unit = makeUnit();
    TestBinding& binding = unit->binding();
    binding.gain->setDefault(0.2f);
    binding.steps->setDefault(3);
    binding.gain->setValue(0.9f);
    binding.steps->setValue(20);
    pwr(*unit).setValue(false);
    binding.resetParametersToDefaults();
    EXPECT_EQ(binding.defaultsDefined, 1);
    EXPECT_FLOAT_EQ(unit->effect().getGain(), 0.2f);
    EXPECT_EQ(unit->effect().getSteps(), 3);
    bool on = true;
    pwr(*unit).getValue(on);
    EXPECT_FALSE(on);
}

TEST_F(AudioBindingTest, ParameterLookupKeysAndTexts)
{
    auto unit = makeUnit();
    ComponentAudioBase& binding = *unit->audio();
    EXPECT_EQ(binding.findParameter("G"), binding.parameters()[1].get());
    EXPECT_EQ(binding.findParameter("g"), nullptr);
    EXPECT_EQ(binding.findParameterByName("Steps"), binding.parameters()[2].get());
    EXPECT_EQ(binding.findParameterByName("steps"), nullptr);

    binding.setParameterKeys(4, 12, 22, 16, 17);
    for (const auto& p : binding.parameters())
        EXPECT_EQ(p->numericKey(), 412221617);

    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, "Off"}, Case{0.49f, "Off"}, Case{0.5f, "On"}, Case{1.0f, "On"}}) {
        std::string text;
        ComponentAudioBase::boolDisplayText(c.value, text, nullptr);
        EXPECT_EQ(text, c.text) << c.value;
    }
    std::string text;
    pwr(*unit).displayFormatter()(pwr(*unit).getNormalizedValue(), text, unit.get());
    EXPECT_EQ(text, "On");
}

TEST_F(AudioBindingTest, ModulationIsAppliedExceptForTheControllerUnits)
{
    for (int32_t type : {1000, 89000, 153000}) {
        auto unit = makeUnit(type);
        TestBinding& binding = unit->binding();
        binding.gain->setValue(0.5f);
        binding.gain->setModulationOffset(0.25f); // not in the chain: recorded only
        binding.applyModulation();
        const float expected = type == 1000 ? 0.75f : 0.5f;
        EXPECT_FLOAT_EQ(unit->effect().getGain(), expected) << type;
    }
}

TEST_F(AudioBindingTest, DescribeParameter)
{
    auto unit = makeUnit();
    TestBinding& binding = unit->binding();
    binding.steps->setDefault(6);
    binding.steps->setStepCount(24);
    binding.gain->addFlags(ParameterBase::meta_param | ParameterBase::host_bypass);
    binding.gain->clearFlags(ParameterBase::automatable);
    struct Case {
        ParameterBase* parameter;
        int32_t kind, steps;
        bool automatable, meta, bypass;
        float defaultValue;
    };
    const Case cases[] = {
        {&pwr(*unit), ParameterDescription::kSwitch, 1, true, false, false, 0.0f},
        {binding.gain, ParameterDescription::kContinuous, 0, false, true, true, 0.5f},
        {binding.steps, ParameterDescription::kContinuous, 24, true, false, false, 0.25f},
        {binding.mode, ParameterDescription::kContinuous, 0, true, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        ParameterDescription d;
        d.name = "stale";
        d.minimum = 3;
        binding.describeParameter(d, *c.parameter);
        EXPECT_TRUE(d.valid);
        EXPECT_TRUE(d.name.empty() && d.label.empty());
        EXPECT_EQ(d.kind, c.kind) << c.parameter->shortId();
        EXPECT_EQ(d.stepCount, c.steps) << c.parameter->shortId();
        EXPECT_EQ(d.automatable, c.automatable) << c.parameter->shortId();
        EXPECT_EQ(d.meta, c.meta) << c.parameter->shortId();
        EXPECT_EQ(d.bypass, c.bypass) << c.parameter->shortId();
        EXPECT_FLOAT_EQ(d.minimum, 0.0f);
        EXPECT_FLOAT_EQ(d.maximum, 1.0f);
        EXPECT_FLOAT_EQ(d.defaultValue, c.defaultValue) << c.parameter->shortId();
    }
}

TEST_F(AudioBindingTest, AutomationSwitches)
{
    auto unit = makeUnit();
    ComponentAudioBase& binding = *unit->audio();
    EXPECT_TRUE(binding.enableAutomation());
    EXPECT_FALSE(binding.staticAutomation());

    binding.setEnableAutomation(true); // no change
    EXPECT_EQ(root.host.rebuilds, 0);
    EXPECT_FALSE(root.sound.isModified());

    binding.setEnableAutomation(false);
    EXPECT_EQ(root.host.removed, std::vector<ComponentAudioBase*>{&binding});
    EXPECT_EQ(root.host.rebuilds, 1);
    EXPECT_TRUE(root.sound.isModified());
    EXPECT_FALSE(binding.enableAutomation());

    binding.setStaticAutomation(true, true); // automation off: only the table
    EXPECT_EQ(root.host.removed.size(), 1u);
    EXPECT_EQ(root.host.rebuilds, 2);

    binding.setEnableAutomation(true);
    EXPECT_EQ(root.host.added, std::vector<ComponentAudioBase*>{&binding});
    binding.setStaticAutomation(false, true);
    EXPECT_EQ(root.host.removed.size(), 2u);
    EXPECT_EQ(root.host.added.size(), 2u);
    EXPECT_FALSE(binding.staticAutomation());
    binding.setStaticAutomation(true, false);
    EXPECT_TRUE(binding.staticAutomation());
    EXPECT_EQ(root.host.rebuilds, 4);

    // A fix unit starts with static automation and none enabled.
    auto fixed = std::make_unique<TestUnit>();
    fixed->fix = true;
    root.adopt(fixed.get());
    fixed->configure();
    EXPECT_FALSE(fixed->audio()->enableAutomation());
    EXPECT_TRUE(fixed->audio()->staticAutomation());
}

TEST_F(AudioBindingTest, EnteringTheRackPreparesAndStartsUnitsWithoutSwitch)
{
    root.setRate(48000.0f, 256);
    auto plain = makeUnit(1000, false);
    auto switched = makeUnit();
    for (TestUnit* u : {plain.get(), switched.get()})
        rack.append(u, true);
    EXPECT_EQ(plain->effect().lifeState(), EffectBase::kPrepared);
    EXPECT_FLOAT_EQ(plain->effect().sampleRate(), 48000.0f);
    EXPECT_EQ(plain->effect().blockSize(), 256);
    EXPECT_EQ(plain->effect().channelCount(), 1);
    EXPECT_EQ(plain->effect().switchState(), EffectBase::kOn);
    EXPECT_EQ(switched->effect().switchState(), EffectBase::kOff);
    EXPECT_EQ(root.host.added.size(), 2u);
    EXPECT_EQ(root.control.macros.relinks, 2);
}

TEST_F(AudioBindingTest, DefaultPresetPrefersTheUsersInit)
{
    struct Case {
        std::vector<std::string> available;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{"User/INIT", "Factory/INIT"}, {"load User/INIT"}},
        {{"Factory/INIT"}, {"load User/INIT", "load Factory/INIT"}},
        {{}, {"load User/INIT", "load Factory/INIT", "first"}},
    };
    for (const Case& c : cases) {
        root.components.presets.available = {c.available.begin(), c.available.end()};
        root.components.presets.calls.clear();
        auto unit = makeUnit();
        unit->loadDefaultPreset();
        EXPECT_EQ(root.components.presets.calls, c.calls);
    }
}

} // namespace

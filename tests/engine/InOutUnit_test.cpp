// The input/output unit and the audio input unit in a rack: parameters, texts, defaults,
// forwarding to the input stage, the "Modify Input Channels" edit, the host bypass and the
// registration of both unit types.

#include "support/ComponentFakes.h"

#include "engine/comp/ComponentDescriptor.h"
#include "engine/inout/AudioInComponent.h"
#include "engine/inout/AudioInComponentAU.h"
#include "engine/inout/InOutProcessorComp.h"
#include "engine/inout/InOutProcessorCompAU.h"
#include "engine/inout/InOutUnitTypes.h"
#include "engine/inout/RemotePanelState.h"
#include "engine/registry/ComponentTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vt_test;
using COMP::AudioInComponent;
using COMP::AudioInComponentAU;
using COMP::InOutProcessorComp;
using COMP::InOutProcessorCompAU;
using COMP::ParameterBase;

namespace {

// A remote panel unit whose binding offers the panel state.
class PanelBinding : public COMP::ComponentAudio<TestEffect>, public COMP::RemotePanelState {
public:
    COMP::ProcessFunction processFunction() override { return nullptr; }
    COMP::ControlFunction controlFunction() override { return nullptr; }
    bool controllerActive() const override { return false; }
    bool channelUnconfirmed() const override { return false; }
    void setChannelUnconfirmed(bool) override {}
    bool controllerOnLeftInput() const override { return false; }
    void setControllerOnLeftInput(bool) override {}
    bool getDetectLeft() const override { return false; }
    bool getDetectRight() const override { return false; }
};

class PanelUnit : public COMP::Component {
public:
    int32_t typeId() const override { return AudioInComponentAU::kRemotePanelTypeId; }
    COMP::ComponentAudioBase* createAudio() override { return new PanelBinding; }
};

class RootWithMode : public FakeRoot {
public:
    explicit RootWithMode(int32_t mode) { m_channelSetting = mode; }
};

class InOutUnitTest : public testing::Test {
protected:
    InOutUnitTest() { root.adopt(&root.sound); }

    void SetUp() override
    {
        FakeRoot::installLookup();
        panelUnit = addUnit(std::make_unique<PanelUnit>());
        audioIn = addUnit(std::make_unique<AudioInComponent>());
        inOut = addUnit(std::make_unique<InOutProcessorComp>());
        root.sound.rack().setInOutUnit(inOut.get());
        root.sound.rack().setAudioInUnit(audioIn.get());
        binding().resetParametersToDefaults();
    }
    void TearDown() override { FakeRoot::removeLookup(); }

    template <class Unit>
    std::unique_ptr<Unit> addUnit(std::unique_ptr<Unit> unit)
    {
        root.adopt(unit.get());
        unit->attachToRack(&root.sound.rack());
        unit->createAudioObject();
        unit->audio()->createParameters();
        unit->activate();
        unit->audio()->prepare(88200.0f, 128);
        root.sound.rack().append(unit.get(), false);
        unit->audio()->linkRackUnits();
        return unit;
    }

    InOutProcessorCompAU& binding() { return *static_cast<InOutProcessorCompAU*>(inOut->audio()); }
    COMP::AudioInAudioData& stage() { return static_cast<AudioInComponentAU*>(audioIn->audio())->data(); }
    ParameterBase& parameter(const char* id) { return *binding().findParameter(id); }
    bool boolValue(const char* id)
    {
        bool on = false;
        parameter(id).getValue(on);
        return on;
    }
    std::string text(const char* id, float normalized)
    {
        std::string out;
        parameter(id).displayFormatter()(normalized, out, inOut.get());
        return out;
    }

    FakeRoot root;
    std::unique_ptr<PanelUnit> panelUnit;
    std::unique_ptr<AudioInComponent> audioIn;
    std::unique_ptr<InOutProcessorComp> inOut;
};

TEST_F(InOutUnitTest, UnitAnswers)
{
    EXPECT_EQ(inOut->typeId(), 100);
    EXPECT_TRUE(inOut->isFix());
    EXPECT_FALSE(inOut->isVisible());
    EXPECT_FALSE(inOut->hasOnOffSwitch());
    EXPECT_FALSE(inOut->acceptsInsertedComponentsBefore(nullptr));
    EXPECT_EQ(inOut->createUI(), nullptr);
    EXPECT_EQ(binding().processFunction(), nullptr);
    EXPECT_NE(binding().controlFunction(), nullptr);
    EXPECT_TRUE(binding().enableAutomation());

    EXPECT_EQ(audioIn->typeId(), 2000);
    EXPECT_TRUE(audioIn->isFix());
    EXPECT_FALSE(audioIn->isVisible());
    EXPECT_FALSE(audioIn->acceptsInsertedComponentsBefore(nullptr));
    EXPECT_TRUE(audioIn->acceptsInsertedComponentsAfter(nullptr));
    EXPECT_EQ(audioIn->viewMode(), COMP::Component::kViewMid);
    EXPECT_EQ(audioIn->smallViewFlag() + audioIn->midViewFlag() + audioIn->bigViewFlag(), 2);
    EXPECT_EQ(audioIn->audio()->parameterCount(), 0u);
    EXPECT_NE(audioIn->audio()->processFunction(), nullptr);
    // The stage is linked to the rack's remote panel and to the root.
    EXPECT_EQ(stage().remotePanel(), dynamic_cast<COMP::RemotePanelState*>(panelUnit->audio()));
    EXPECT_EQ(stage().database(), &root);
    EXPECT_EQ(binding().processor().database(), &root);
}

struct ParameterRow {
    const char* id;
    const char* name;
    uint32_t set;
    uint32_t cleared;
};

TEST_F(InOutUnitTest, ParametersInOrderWithTheirFlags)
{
    using F = ParameterBase::Flag;
    const ParameterRow rows[] = {
        {"A", "Input Gain", F::auto_save | F::automatable, F::modulatable},
        {"G", "Gate On/Off", F::auto_save | F::binary, F::modulatable},
        {"T", "Gate Threshold", F::auto_save | F::automatable, F::modulatable},
        {"MV", "Master Volume", F::auto_save | F::automatable, F::modulatable},
        {"L", "Limiter On/Off", F::auto_save | F::binary, F::modulatable},
        {"LC", "Left Channel", F::auto_save | F::binary | F::meta_param, F::automatable},
        {"RC", "Right Channel", F::auto_save | F::binary | F::meta_param, F::automatable},
        {"Lmp", "Lamp", 0, F::auto_save | F::automatable},
        {"Lrn", "Learn", F::binary | F::meta_param, F::auto_save | F::automatable | F::modulatable},
        {"VBP", "VST3 Bypass", F::auto_save | F::binary | F::host_bypass, 0},
    };
    const auto& parameters = binding().parameters();
    ASSERT_EQ(parameters.size(), std::size(rows));
    for (size_t i = 0; i < parameters.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(parameters[i]->shortId(), rows[i].id);
        EXPECT_EQ(parameters[i]->name(), rows[i].name);
        EXPECT_EQ(parameters[i]->flags() & rows[i].set, rows[i].set);
        EXPECT_EQ(parameters[i]->flags() & rows[i].cleared, 0u);
        EXPECT_FALSE(parameters[i]->hasFlag(F::owns_adaptor));
    }
}

TEST_F(InOutUnitTest, DisplayTexts)
{
    struct Row {
        const char* id;
        float value;
        const char* text;
    } rows[] = {
        {"A", 0.0f, "-20.0dB"},  {"A", 1.0f, "+20.0dB"},  {"A", 0.5f, " +0.0dB"},
        {"T", 0.0f, "-80.0dB"},  {"T", 1.0f, "-20.0dB"},  {"T", 0.1f, "-74.0dB"},
        {"MV", 0.0f, "-Inf dB"}, {"MV", 1.0f, " +6.0dB"}, {"MV", 0.865368f, " +0.0dB"},
        {"L", 0.49f, "Off"},     {"Lmp", 0.5f, "On"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(text(row.id, row.value), row.text) << row.id << " " << row.value;
}

TEST_F(InOutUnitTest, DefaultsReachTheStages)
{
    EXPECT_TRUE(boolValue("G"));
    EXPECT_FALSE(boolValue("L"));
    EXPECT_FALSE(boolValue("VBP"));
    EXPECT_FALSE(binding().isVst3BypassOn());
    // The fake root's controller mode is 2: the left channel starts on.
    EXPECT_TRUE(boolValue("LC"));
    EXPECT_FALSE(boolValue("RC"));
    EXPECT_FLOAT_EQ(stage().getAmp(), 0.5f);
    EXPECT_TRUE(stage().isGateOn());
    EXPECT_NEAR(stage().getThreshold(), 0.1f * InOutProcessorCompAU::kThresholdRange, 1e-6f);
    EXPECT_FALSE(binding().processor().isLimiterOn());
    EXPECT_NEAR(parameter("T").getNormalizedValue(), 0.1f, 1e-6f);

    // The master volume arrives through the ramp.
    for (int i = 0; i < 20; ++i)
        InOutProcessorCompAU::control(&binding().processor());
    EXPECT_NEAR(binding().processor().currentGain(), 1.0f, 2e-4f);

    parameter("VBP").setValue(true);
    EXPECT_TRUE(binding().isVst3BypassOn());
    EXPECT_TRUE(binding().processor().isVst3Bypass());
}

TEST(InOutUnitDefaults, LeftChannelDefaultFollowsTheControllerMode)
{
    for (auto [mode, leftOn] : {std::pair{2, true}, {1, false}, {0, false}}) {
        RootWithMode root(mode);
        InOutProcessorComp unit;
        root.adopt(&unit);
        unit.createAudioObject();
        unit.audio()->createParameters();
        unit.audio()->resetParametersToDefaults();
        bool on = !leftOn;
        static_cast<COMP::Parameter<bool>*>(unit.audio()->findParameter("LC"))->getDefault(on);
        EXPECT_EQ(on, leftOn) << mode;
    }
    // Without a root database.
    InOutProcessorComp unit;
    unit.createAudioObject();
    unit.audio()->createParameters();
    unit.audio()->resetParametersToDefaults();
    bool on = true;
    static_cast<COMP::Parameter<bool>*>(unit.audio()->findParameter("LC"))->getDefault(on);
    EXPECT_FALSE(on);
}

TEST_F(InOutUnitTest, ParametersForwardToTheInputStage)
{
    parameter("A").setValue(1.0f);
    EXPECT_FLOAT_EQ(stage().getAmp(), 1.0f);
    float value = 0.0f;
    parameter("A").getValue(value);
    EXPECT_FLOAT_EQ(value, 1.0f);
    parameter("T").setNormalizedValue(0.5f);
    EXPECT_NEAR(stage().getThreshold(), 0.5f * InOutProcessorCompAU::kThresholdRange, 1e-6f);
    parameter("G").setValue(false);
    EXPECT_FALSE(stage().isGateOn());
    parameter("RC").setValue(true);
    EXPECT_TRUE(stage().isRightChannelOn());
    EXPECT_TRUE(boolValue("RC"));
    EXPECT_TRUE(root.sound.rack().isStereoInput());
    float lamp = 1.0f;
    parameter("Lmp").getValue(lamp);
    EXPECT_EQ(lamp, 0.0f); // gate off: the lamp is dark
}

TEST_F(InOutUnitTest, ModifyInputChannels)
{
    struct Row {
        bool left, right;
        int32_t mode;
        bool leftAfter, rightAfter;
    } rows[] = {
        {true, false, 1, false, false}, // the active choice again deselects it
        {true, false, 3, true, true},   {true, false, 2, false, true}, {false, false, 1, true, false},
        {true, true, 3, false, false},  {true, true, 0, false, false}, {false, false, 0, false, false},
    };
    for (const Row& row : rows) {
        parameter("LC").setValue(row.left);
        parameter("RC").setValue(row.right);
        binding().modifyInputChannels(row.mode);
        EXPECT_EQ(boolValue("LC"), row.leftAfter) << row.mode;
        EXPECT_EQ(boolValue("RC"), row.rightAfter) << row.mode;
        EXPECT_EQ(stage().isLeftChannelOn(), row.leftAfter);
    }
}

TEST_F(InOutUnitTest, LampAndLearnAreNotStored)
{
    std::vector<std::string> stored;
    for (const auto& p : binding().parameters())
        if (p->hasFlag(ParameterBase::auto_save))
            stored.push_back(p->shortId());
    EXPECT_EQ(stored, (std::vector<std::string>{"A", "G", "T", "MV", "L", "LC", "RC", "VBP"}));
}

TEST(InOutUnitTypes, RegisteredClassesBuildTheUnits)
{
    COMP::registerInOutUnitTypes();
    FakeComponents components;
    DB::registerHiddenComponents(components);
    for (int32_t type : {100, 2000}) {
        std::unique_ptr<COMP::Component> unit(components.findDescriptor(type)->create());
        EXPECT_EQ(unit->typeId(), type);
        unit->createAudioObject();
        if (type == 100)
            EXPECT_NE(dynamic_cast<InOutProcessorCompAU*>(unit->audio()), nullptr);
        else
            EXPECT_NE(dynamic_cast<AudioInComponentAU*>(unit->audio()), nullptr);
    }
    DB::setComponentFactory(100, nullptr);
    DB::setComponentFactory(2000, nullptr);
}

} // namespace

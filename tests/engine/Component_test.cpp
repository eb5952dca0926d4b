#include "support/ComponentFakes.h"

#include "engine/dsp/EffectBase.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vt_test;
using OVN::DSP::EffectBase;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAmp;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ParameterBase;

namespace {

class ComponentTest : public testing::Test {
protected:
    void SetUp() override { FakeRoot::installLookup(); }
    void TearDown() override { FakeRoot::removeLookup(); }

    // A unit linked to the root, configured, attached to the rack and linked into its list.
    std::unique_ptr<TestUnit> makeUnit(int32_t type = 1000, bool onOffSwitch = true, bool enterRack = true)
    {
        auto unit = std::make_unique<TestUnit>(type);
        unit->onOffSwitch = onOffSwitch;
        root.adopt(unit.get());
        unit->attachToRack(&rack);
        unit->configure();
        if (enterRack)
            rack.append(unit.get(), true);
        return unit;
    }

    static bool power(TestUnit& unit)
    {
        bool on = false;
        unit.audio()->findParameter("Pwr")->getValue(on);
        return on;
    }
    static void setPower(TestUnit& unit, bool on) { unit.audio()->findParameter("Pwr")->setValue(on); }

    FakeRoot root;
    OVN::VLTR::DB::Rack rack;

public:
    ComponentTest() { root.adopt(&rack); }
};

TEST_F(ComponentTest, NewUnitState)
{
    TestUnit a, b;
    EXPECT_EQ(a.viewMode(), 4);
    EXPECT_EQ(a.storedViewMode(), 4);
    EXPECT_EQ(a.serial(), -1);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.acceptsStoredUuid());
    EXPECT_EQ(a.presetKind(), 0x756E6466u);
    EXPECT_TRUE(a.presetName().empty() && a.presetBankName().empty() && a.presetSaveBank().empty());
    EXPECT_FALSE(a.isInChain());
    EXPECT_NE(a.uuid(), b.uuid());
    // Without binding the unit counts as switched on and not suspended.
    EXPECT_FALSE(a.hasAudio());
    EXPECT_FALSE(a.isSwitchedOff());
    EXPECT_FALSE(a.isSuspended());
    EXPECT_THROW(a.activate(), std::logic_error);
}

TEST_F(ComponentTest, AudioObjectIsLinkedAndPwrComesFirst)
{
    auto unit = makeUnit(1000, true, false);
    ASSERT_TRUE(unit->hasAudio());
    EXPECT_EQ(unit->audio()->owner(), unit.get());
    EXPECT_EQ(unit->audio()->database(), &root);
    const auto& parameters = unit->audio()->parameters();
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0]->shortId(), "Pwr");
    EXPECT_EQ(parameters[0]->name(), "On/Off");
    EXPECT_EQ(parameters[0]->flags() & (ParameterBase::binary | ParameterBase::modulatable | ParameterBase::auto_save),
              ParameterBase::binary | ParameterBase::modulatable | ParameterBase::auto_save);
    EXPECT_FALSE(parameters[0]->hasFlag(ParameterBase::owns_adaptor));
    for (const auto& p : parameters)
        EXPECT_EQ(p->database(), &root) << p->shortId();
    EXPECT_EQ(unit->effect().lifeState(), EffectBase::kInitialized);
    EXPECT_TRUE(unit->isActive());

    auto noSwitch = makeUnit(1000, false, false);
    EXPECT_EQ(noSwitch->audio()->findParameter("Pwr"), nullptr);
    EXPECT_EQ(noSwitch->audio()->parameters().size(), 3u);
}

TEST_F(ComponentTest, SetViewModeFollowsTheAvailableViews)
{
    struct Case {
        int small, mid, big;
        int32_t mode;
        int32_t view, stored;
    };
    const Case cases[] = {
        {1, 1, 1, 4, 1, 1}, {0, 0, 1, 4, 2, 2}, {1, 0, 0, 4, 0, 4}, {0, 0, 0, 4, 4, 4},
        {0, 0, 1, 0, 0, 2}, {1, 1, 0, 2, 2, 1}, {1, 0, 0, 1, 1, 4},
    };
    for (const Case& c : cases) {
        TestUnit unit;
        unit.smallView = c.small;
        unit.midView = c.mid;
        unit.bigView = c.big;
        unit.setViewMode(c.mode);
        EXPECT_EQ(unit.viewMode(), c.view) << c.small << c.mid << c.big << " mode " << c.mode;
        EXPECT_EQ(unit.storedViewMode(), c.stored) << c.small << c.mid << c.big << " mode " << c.mode;
    }
    TestUnit unit;
    unit.midView = unit.bigView = 1;
    unit.setViewMode(2);
    unit.setViewMode(4); // only while still automatic
    EXPECT_EQ(unit.viewMode(), 2);
}

TEST_F(ComponentTest, ViewSwitchesMarkTheSoundModifiedOnlyWhenTheyChangeSomething)
{
    auto unit = makeUnit();
    unit->switchViewMode(unit->viewMode(), false);
    EXPECT_FALSE(root.sound.isModified());
    unit->switchViewMode(2, true); // remembers 4, the current mode
    EXPECT_TRUE(root.sound.isModified());
    EXPECT_EQ(unit->storedViewMode(), 4);
    unit->switchViewMode(0, true);
    EXPECT_EQ(unit->storedViewMode(), 2);
    unit->switchViewMode(1, true); // small is never remembered
    EXPECT_EQ(unit->storedViewMode(), 2);
    root.sound.clearModified();
    unit->restoreViewMode();
    EXPECT_EQ(unit->viewMode(), 2);
    EXPECT_TRUE(root.sound.isModified());

    auto fixed = makeUnit();
    fixed->fix = true;
    root.sound.clearModified();
    fixed->switchViewMode(1, false);
    fixed->restoreViewMode();
    EXPECT_FALSE(root.sound.isModified());
}

TEST_F(ComponentTest, SuspendAndResumeKeepTheUsersSwitch)
{
    auto on = makeUnit();
    auto off = makeUnit();
    on->switchOn(false);
    off->switchOn(false);
    setPower(*off, false); // through the adaptor: a fade-out
    ASSERT_EQ(on->effect().switchState(), EffectBase::kOn);
    ASSERT_EQ(off->effect().switchState(), EffectBase::kSwitchingOff);
    off->effect().fadeOutDone();

    for (TestUnit* u : {on.get(), off.get()})
        u->suspend();
    EXPECT_EQ(on->effect().switchState(), EffectBase::kOff);
    EXPECT_FALSE(on->effect().lastSwitchOffFade);
    EXPECT_TRUE(on->isSuspended());
    // A suspended unit refuses to be switched on, also through its "Pwr".
    on->switchOn(true);
    EXPECT_EQ(on->effect().switchState(), EffectBase::kOff);

    for (TestUnit* u : {on.get(), off.get()})
        u->resume();
    EXPECT_EQ(on->effect().switchState(), EffectBase::kOn);
    EXPECT_EQ(off->effect().switchState(), EffectBase::kOff);
    EXPECT_FALSE(power(*off));
    EXPECT_TRUE(power(*on));
    EXPECT_FALSE(on->isSuspended());
}

TEST_F(ComponentTest, SuspendLeavesAFadeOutRunning)
{
    auto unit = makeUnit();
    unit->switchOn(false);
    unit->switchOff(true);
    ASSERT_EQ(unit->effect().switchState(), EffectBase::kSwitchingOff);
    unit->suspend();
    EXPECT_EQ(unit->effect().switchState(), EffectBase::kSwitchingOff);
}

TEST_F(ComponentTest, PowerFollowsTheContainer)
{
    TestContainer container;
    root.adopt(&container);
    container.attachToRack(&rack);
    container.configure();
    rack.append(&container, true);
    container.switchOn(false);

    auto inner = makeUnit(1000, true, false);
    auto plain = makeUnit(1000, false, false);
    for (TestUnit* u : {inner.get(), plain.get()}) {
        u->setParentContainer(&container);
        container.append(u, true);
    }
    inner->switchOn(false);
    ASSERT_EQ(plain->effect().switchState(), EffectBase::kOn); // no switch: on when it entered

    setPower(container, false);
    for (TestUnit* u : {inner.get(), plain.get()})
        u->syncPowerWithContainer();
    EXPECT_EQ(inner->effect().switchState(), EffectBase::kOff);
    EXPECT_EQ(plain->effect().switchState(), EffectBase::kOff);
    EXPECT_TRUE(power(*inner)); // the unit's own switch stays

    // Switching on while the container is off changes nothing, "Pwr" included.
    setPower(*inner, false);
    inner->switchOn(false);
    EXPECT_EQ(inner->effect().switchState(), EffectBase::kOff);
    EXPECT_FALSE(power(*inner));
    setPower(*inner, true);

    setPower(container, true);
    for (TestUnit* u : {inner.get(), plain.get()})
        u->syncPowerWithContainer();
    EXPECT_EQ(inner->effect().switchState(), EffectBase::kOn);
    EXPECT_EQ(plain->effect().switchState(), EffectBase::kOff); // left as it was

    // At the top level a unit without switch is left alone, one with a switch follows it.
    auto top = makeUnit(1000, false);
    top->switchOff(false);
    top->syncPowerWithContainer();
    EXPECT_EQ(top->effect().switchState(), EffectBase::kOff);
    auto topSwitched = makeUnit();
    topSwitched->syncPowerWithContainer();
    EXPECT_EQ(topSwitched->effect().switchState(), EffectBase::kOn);
    EXPECT_TRUE(inner->isInsideContainer());
    EXPECT_FALSE(top->isInsideContainer());
    EXPECT_EQ(inner->containerUnit(), &container);
    EXPECT_EQ(top->containerUnit(), nullptr);

    for (TestUnit* u : {inner.get(), plain.get()})
        container.remove(u, false);
}

TEST_F(ComponentTest, IdentityQueries)
{
    auto unit = makeUnit(4242);
    EXPECT_EQ(unit->typeName(), nullptr);
    root.components.names[4242] = "Screamer";
    EXPECT_STREQ(unit->typeName(), "Screamer");
    TestUnit orphan;
    EXPECT_EQ(orphan.typeName(), nullptr);

    auto silent = makeUnit();
    silent->processes = false;
    auto third = std::make_unique<TestUnit>();
    third->processes = false;
    root.adopt(third.get());
    third->attachToRack(&rack);
    third->configure();
    rack.append(third.get(), true);
    auto last = makeUnit();
    EXPECT_EQ(last->previousUnit(false), third.get());
    EXPECT_EQ(last->previousUnit(true), silent.get());
    EXPECT_EQ(unit->previousUnit(true), nullptr);

    EXPECT_FALSE(unit->isStereo());
    EXPECT_EQ(unit->stereoParameterId(), "");
    EXPECT_EQ(unit->groupHead(), unit.get());
    EXPECT_TRUE(unit->followsGroupHead());
}

// The two constant queries: false in the base class, whether or not the unit has a binding
// or sits in the rack; a header unit's class answers through the base-class interface.
TEST_F(ComponentTest, ConstantQueries)
{
    TestUnit loose;
    auto placed = makeUnit();
    for (const Component* unit : {static_cast<const Component*>(&loose), static_cast<const Component*>(placed.get())}) {
        EXPECT_FALSE(unit->queryReserved());
        EXPECT_FALSE(unit->isHeaderUnit());
    }

    struct HeaderUnit : TestUnit {
        bool isHeaderUnit() const override { return true; }
    } header;
    const Component& asBase = header;
    EXPECT_TRUE(asBase.isHeaderUnit());
    EXPECT_FALSE(asBase.queryReserved());
}

TEST_F(ComponentTest, UiIsCreatedOnFirstRequest)
{
    TestUnit unit;
    EXPECT_EQ(unit.ui(), nullptr);
    unit.withUI = true;
    auto* ui = unit.ui();
    EXPECT_NE(ui, nullptr);
    EXPECT_EQ(unit.ui(), ui);
    EXPECT_TRUE(unit.hasUI());
}

TEST_F(ComponentTest, ChainMarkRegistersBackgroundWork)
{
    struct WorkingBinding : TestBinding {
        void registerBackgroundWork() override { ++registrations; }
        int registrations = 0;
    };
    struct WorkingUnit : TestUnit {
        ComponentAudioBase* createAudio() override { return new WorkingBinding; }
    } unit;
    unit.configure();
    EXPECT_TRUE(unit.isOutOfChain());
    unit.enterChain();
    EXPECT_TRUE(unit.isInChain());
    EXPECT_EQ(static_cast<WorkingBinding*>(unit.audio())->registrations, 1);
    unit.leaveChain();
    EXPECT_TRUE(unit.isOutOfChain());
}

TEST_F(ComponentTest, LeavingTheRackUnregistersAndDeselects)
{
    auto modulator = std::make_unique<TestUnit>();
    modulator->withSource = true;
    root.adopt(modulator.get());
    modulator->attachToRack(&rack);
    modulator->configure();
    rack.append(modulator.get(), true);
    EXPECT_EQ(root.control.modulation.registered.count(&modulator->binding().source), 1u);
    EXPECT_EQ(root.host.added.back(), modulator->audio());
    EXPECT_GE(root.control.macros.relinks, 1);
    EXPECT_EQ(modulator->binding().source.unit(), modulator.get());

    rack.selectComponent(modulator.get(), true, false);
    rack.remove(modulator.get(), true);
    EXPECT_FALSE(rack.isSelected(modulator.get()));
    EXPECT_EQ(root.control.modulation.registered.count(&modulator->binding().source), 0u);
    EXPECT_EQ(root.control.macros.unlinked.back(), modulator->audio());
    EXPECT_EQ(root.host.removed.back(), modulator->audio());
}

TEST_F(ComponentTest, StopAudioSwitchesOffAndReleases)
{
    auto unit = makeUnit();
    unit->switchOn(true);
    unit->stopAudio();
    EXPECT_EQ(unit->effect().switchState(), EffectBase::kOff);
    EXPECT_EQ(unit->effect().lifeState(), EffectBase::kUninitialized);
    EXPECT_TRUE(unit->isSwitchedOff());
}

// An amplifier asks for the matched cabinet only when no cabinet-kind unit follows it.
class TestAmp : public ComponentAmp {
public:
    int32_t typeId() const override { return 20000; }
    ComponentAudioBase* createAudio() override { return new TestBinding; }
};

class CabinetBinding : public TestBinding {
public:
    void createParameters() override
    {
        TestBinding::createParameters();
        cab = addIntParameter(new StepsAdaptor(&TestEffect::setSteps, &TestEffect::getSteps, {0, 24}), "Cabinet",
                              "Cab", nullptr, true, true);
        for (const char* id : {"c", "MV", "a"})
            addFloatParameter(new GainAdaptor(&TestEffect::setGain, &TestEffect::getGain), id, id, nullptr, true,
                              true);
    }
    OVN::VLTR::COMP::Parameter<int>* cab = nullptr;
};

TEST_F(ComponentTest, AmplifierCompanions)
{
    TestAmp amp;
    TestUnit cabinet(88000);
    TestUnit other(3000);
    amp.setNext(&other);
    EXPECT_TRUE(amp.wantsCompanions());
    EXPECT_EQ(amp.companionCount(), 1);
    EXPECT_EQ(amp.companionTypeId(0), 156000);
    other.setNext(&cabinet);
    EXPECT_FALSE(amp.wantsCompanions());
    other.setNext(nullptr);
    amp.setNext(nullptr);

    struct Cabinet : TestUnit {
        Cabinet() : TestUnit(156000) {}
        ComponentAudioBase* createAudio() override { return new CabinetBinding; }
    } matched;
    root.adopt(&amp);
    matched.configure();
    amp.applyCabinetSettings(&matched, 7, 0.25f, 0.5f, 0.75f, "Brit 4x12");
    float v = 0;
    int cab = 0;
    matched.audio()->findParameter("Cab")->getValue(cab);
    EXPECT_EQ(cab, 7);
    matched.audio()->findParameter("a")->getValue(v);
    EXPECT_FLOAT_EQ(v, 0.75f);
    ASSERT_EQ(root.components.presets.calls.size(), 1u);
    EXPECT_EQ(root.components.presets.calls[0], "apply Factory/Brit 4x12");
    amp.applyCabinetPreset(&matched, 3, "Green 2x12");
    matched.audio()->findParameter("Cab")->getValue(cab);
    EXPECT_EQ(cab, 3);
    EXPECT_EQ(root.components.presets.calls.back(), "apply Factory/Green 2x12");
}

} // namespace

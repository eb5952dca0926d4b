#include "HostAutomationFixture.h"

#include "engine/ab/ParameterInfo.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vt_test;
using DB::AutomationScope;
using Slots = std::vector<int32_t>;

TEST_F(HostAutomationRack, FixedUnitsWithStaticAutomationTakeTheirReservedSlots)
{
    SlotUnit& macros = addFixed(153000, 16);
    SlotUnit& volume = addFixed(55000, 3);
    SlotUnit& io = addFixed(100, 7);
    SlotUnit& tuner = addFixed(4000, 1);
    SlotUnit& diza = addFixed(53000, 13);
    SlotUnit& deck1 = addFixed(69000, 12);
    SlotUnit& metronome = addFixed(12000, 5);
    SlotUnit& deck2 = addFixed(70000, 9);
    SlotUnit& sidechain = addFixed(141000, 2);
    SlotContainer& gfx = addGlobalFx(3);

    EXPECT_EQ(slotsOf(macros), range(0, 16));
    EXPECT_EQ(slotsOf(volume), (Slots{256, 302, 303}));
    EXPECT_EQ(slotsOf(io), range(257, 5));
    EXPECT_EQ(slotsOf(tuner), Slots{262});
    EXPECT_EQ(slotsOf(diza), range(263, 13));
    EXPECT_EQ(slotsOf(deck1), range(276, 12));
    EXPECT_EQ(slotsOf(metronome), range(288, 5));
    EXPECT_EQ(slotsOf(deck2), range(293, 9));
    EXPECT_EQ(slotsOf(sidechain), range(306, 2));
    EXPECT_EQ(slotsOf(gfx), Slots{383}); // only the container's first parameter
    for (int32_t s = 16; s < 256; ++s)
        ASSERT_EQ(boundId(s), "") << s;

    // The rack unit's sixth parameter is recorded at 512 and never bound; the seventh has no slot.
    DB::AutomatableParameter record;
    ASSERT_TRUE(host.recordForSlot(512, record));
    EXPECT_EQ(record.parameterId, "P6");
    EXPECT_EQ(record.typeName, "Rack");
    EXPECT_EQ(io.parameter("P6")->hostIndex(), -1);
    EXPECT_EQ(io.parameter("P7")->hostIndex(), -1);
    EXPECT_EQ(host.parameterForSlot(512), nullptr);
    EXPECT_EQ(host.boundParameter(512), nullptr);
    EXPECT_EQ(io.parameter("P5")->hostIndex(), 261);
}

TEST_F(HostAutomationRack, FixedUnitWithoutStaticAutomationIsPlacedLikeAnyUnit)
{
    SlotUnit& effect = add(1000, ids(2));
    SlotUnit& tuner = add(4000, ids(1), nullptr, true);
    tuner.audio()->setStaticAutomation(false, false);
    tuner.audio()->setEnableAutomation(true);
    SlotUnit& macros = add(153000, ids(2), nullptr, true);
    macros.audio()->setStaticAutomation(false, false);
    macros.audio()->setEnableAutomation(true);
    EXPECT_EQ(slotsOf(effect), (Slots{16, 17}));
    EXPECT_EQ(slotsOf(tuner), Slots{18});
    EXPECT_EQ(slotsOf(macros), (Slots{0, 1})); // the macros unit searches from 0
}

TEST_F(HostAutomationRack, FreeRunsFillFromSixteenAndReuseGaps)
{
    SlotUnit& first = add(1000, ids(3));
    SlotUnit& second = add(1000, ids(2));
    EXPECT_EQ(slotsOf(first), range(16, 3));
    EXPECT_EQ(slotsOf(second), range(19, 2));
    EXPECT_EQ(first.parameter("P2")->hostIndex(), 17);

    (void)root.services.take();
    remove(first);
    EXPECT_EQ(root.services.take(), (std::vector<HostCall>{{'c', -1, -1.0f, 0}}));
    host.rebuild();
    EXPECT_EQ(boundId(16), "");
    EXPECT_EQ(first.parameter("P1")->hostIndex(), -1); // no reports for a slot it lost

    SlotUnit& third = add(1000, ids(3));
    EXPECT_EQ(slotsOf(third), range(16, 3));
    SlotUnit& fourth = add(1000, ids(4));
    EXPECT_EQ(slotsOf(fourth), range(21, 4));
    // A run that does not fit the gap before an assigned slot skips past it.
    remove(third);
    host.rebuild();
    SlotUnit& fifth = add(1000, ids(4));
    EXPECT_EQ(slotsOf(fifth), range(25, 4));
    SlotUnit& sixth = add(1000, ids(3));
    EXPECT_EQ(slotsOf(sixth), range(16, 3));
}

TEST_F(HostAutomationRack, ContainersDecideWhoGetsSlots)
{
    SlotContainer& gfx = addGlobalFx(1);
    SlotContainer& split = add<SlotContainer>(90000, ids(2, "S"));
    SlotUnit& inSplit = add(1000, ids(2), &split);
    SlotUnit& inGfx = add(1000, ids(3), &gfx);
    SlotUnit& wide = add(1000, ids(130, "W"), &gfx);
    EXPECT_EQ(slotsOf(split), (Slots{16, 17}));
    EXPECT_TRUE(slotsOf(inSplit).empty());
    EXPECT_EQ(slotsOf(inGfx), range(384, 3));
    EXPECT_EQ(slotsOf(wide), range(387, 125)); // up to 511 and none above
    EXPECT_EQ(wide.parameter("W126")->hostIndex(), -1);
    EXPECT_EQ(slotsOf(gfx), Slots{383});
}

TEST_F(HostAutomationRack, EarlierKeyTakesAnOccupiedSlot)
{
    SlotUnit& occupant = add(1000, ids(3, "A"));
    occupant.audio()->setParameterKeys(0, 0, 0, 0, 5);
    host.reassignScope(AutomationScope::All); // records carry the keys now
    ASSERT_EQ(slotsOf(occupant), range(16, 3));

    struct Case {
        uint32_t key;
        bool takes;
    };
    for (const Case c : {Case{5, false}, Case{9, false}, Case{3, true}}) {
        // Entered without notification, so that only the explicit assignment places it.
        auto owned = std::make_unique<SlotUnit>(1000, ids(1, "N"));
        SlotUnit& unit = *owned;
        unit.onOffSwitch = false;
        root.adopt(&unit);
        unit.attachToRack(&rack);
        unit.configure();
        unit.audio()->setParameterKeys(0, 0, 0, 0, int32_t(c.key));
        rack.append(&unit, false);
        units.push_back(std::move(owned));
        host.assignSlots(unit.audio(), 16);
        host.rebuild();
        DB::AutomatableParameter record;
        ASSERT_TRUE(host.recordForSlot(16, record));
        EXPECT_EQ(record.parameterId, c.takes ? "N1" : "A1") << c.key;
        EXPECT_EQ(boundUnit(16), c.takes ? static_cast<COMP::Component*>(&unit) : &occupant) << c.key;
        EXPECT_EQ(unit.parameter("N1")->hostIndex(), c.takes ? 16 : -1);
    }
    EXPECT_EQ(occupant.parameter("A1")->hostIndex(), -1);
    EXPECT_EQ(occupant.parameter("A2")->hostIndex(), 17);
}

TEST_F(HostAutomationRack, SlotNames)
{
    struct Case {
        int32_t slot, maxLength;
        const char* name;
    };
    const Case cases[] = {{0, 256, "P001"}, {511, 3, "P51"}, {511, 4, "P512"}, {9, 0, ""}, {99, -2, ""}, {98, 10, "P099"}};
    for (const Case& c : cases) {
        std::string name = "x";
        DB::HostAutomationDatabase::slotName(c.slot, c.maxLength, name);
        EXPECT_EQ(name, c.name) << c.slot << " " << c.maxLength;
    }
}

TEST_F(HostAutomationRack, HostQueriesAnswerFromTheBoundParameter)
{
    SlotUnit& effect = add(1000, ids(2));
    effect.parameter("P1")->setNormalizedValue(0.25f);

    std::string text = "old";
    EXPECT_TRUE(host.valueToText(16, 0.75, text));
    EXPECT_EQ(text, "v=0.75");
    for (int32_t slot : {18, 511, 512, -1, 100000}) {
        text = "old";
        EXPECT_FALSE(host.valueToText(slot, 0.5, text)) << slot;
        EXPECT_EQ(text, "unused") << slot;
    }
    EXPECT_DOUBLE_EQ(host.getValue(16), 0.25);
    EXPECT_DOUBLE_EQ(host.getValue(18), 0.0);
    EXPECT_DOUBLE_EQ(host.getValue(-3), 0.0);
    EXPECT_EQ(host.parameterForSlot(17), effect.parameter("P2"));

    OVN::AB::ParameterInfo info;
    info.requestedNameLength = 3;
    host.parameterInfo(16, info);
    EXPECT_EQ(info.name, "P01");
    EXPECT_EQ(info.requestedNameLength, 3);
    EXPECT_TRUE(info.descriptor.automatable);
    EXPECT_FLOAT_EQ(info.descriptor.maximum, 1.0f);
    EXPECT_FLOAT_EQ(info.descriptor.defaultValue, 0.5f);
    OVN::AB::ParameterInfo empty;
    empty.requestedNameLength = 0;
    empty.name = "keep?";
    host.parameterInfo(200, empty);
    EXPECT_EQ(empty.name, "");
    EXPECT_TRUE(empty.descriptor.automatable);
}

TEST_F(HostAutomationRack, HostValuesReachTheParameterWithoutEchoAndMarkTheSound)
{
    SlotUnit& effect = add(1000, ids(1));
    root.sound.clearModified();
    (void)root.services.take();

    host.setValueFromHost(16, 0.625);
    EXPECT_FLOAT_EQ(effect.parameter("P1")->getNormalizedValue(), 0.625f);
    EXPECT_EQ(root.services.take(), (std::vector<HostCall>{{'e', 16, 0.625f, 0}})); // no report back
    EXPECT_TRUE(root.sound.isModified());
    EXPECT_FALSE(host.applyHostValue(17, 0.1f));

    root.services.initialized = false;
    root.sound.clearModified();
    host.setValueFromHost(16, 0.125);
    EXPECT_TRUE(root.services.take().empty());
    EXPECT_FALSE(root.sound.isModified());
}

TEST_F(HostAutomationRack, ChangesAndGesturesReachTheHostWithTheCallersThreadKind)
{
    SlotUnit& effect = add(1000, ids(1));
    auto& services = root.services;
    COMP::ParameterBase* p = effect.parameter("P1");
    (void)services.take();

    p->beginEdit();
    p->setNormalizedValue(0.5f);
    p->setNormalizedValue(0.75f);
    p->endEdit();
    std::vector<HostCall> calls = services.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (HostCall{'t', 16, 0.0f, 1}));
    EXPECT_EQ(calls.back(), (HostCall{'l', 16, 0.0f, 1}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), HostCall{'r', 16, 0.75f, 1}), calls.end());

    // A binary parameter: each reported change is wrapped in touch and release; its own
    // gestures do not touch.
    p->addFlags(COMP::ParameterBase::binary);
    host.beginParameterEdit(p);
    host.parameterChanged(p);
    EXPECT_EQ(services.take(), (std::vector<HostCall>{{'t', 16, 0.0f, 1}, {'r', 16, 0.75f, 1}, {'l', 16, 0.0f, 1}}));
    p->clearFlags(COMP::ParameterBase::binary);

    // The kind follows the calling thread: the recorded audio thread, then an unknown one.
    std::thread([&] {
        services.audio = std::this_thread::get_id();
        host.parameterChanged(p);
    }).join();
    services.audio = std::thread::id(); // a later thread may reuse the id
    std::thread([&] { host.parameterChanged(p); }).join();
    EXPECT_EQ(services.take(), (std::vector<HostCall>{{'r', 16, 0.75f, 2}, {'r', 16, 0.75f, 0}}));

    // Nothing without a slot or before the instrument is initialised.
    host.beginParameterEdit(nullptr);
    SlotUnit& split = add<SlotContainer>(90000, {});
    SlotUnit& hidden = add(1000, ids(1), dynamic_cast<SlotContainer*>(&split));
    (void)services.take();
    hidden.parameter("P1")->beginEdit();
    host.beginParameterEdit(hidden.parameter("P1"));
    host.parameterChanged(hidden.parameter("P1"));
    services.initialized = false;
    host.beginParameterEdit(p);
    host.parameterChanged(p);
    host.endParameterEdit(p);
    EXPECT_TRUE(services.take().empty());
}

TEST_F(HostAutomationRack, ModifiedFlagSparesTheSessionSettingsOfFixedUnits)
{
    SlotUnit& effect = add(1000, ids(1));
    SlotUnit& volumeUnit = add(55000, {"LV", "X"}, nullptr, true);
    SlotUnit& metronome = add(12000, {"Tmp", "Vol"}, nullptr, true);
    SlotUnit& sidechain = add(141000, {"G"}, nullptr, true);
    SlotUnit& tuner = add(4000, {"Ref"}, nullptr, true);
    struct Case {
        SlotUnit* unit;
        const char* id;
        bool modifies;
    };
    const Case cases[] = {
        {&effect, "P1", true},          {&volumeUnit, "LV", false}, {&volumeUnit, "X", true},
        {&metronome, "Tmp", true},      {&metronome, "Vol", false}, {&sidechain, "G", true},
        {&tuner, "Ref", false},
    };
    for (const Case& c : cases) {
        root.sound.clearModified();
        host.parameterChanged(c.unit->parameter(c.id));
        EXPECT_EQ(root.sound.isModified(), c.modifies) << c.id;
    }
    // Parameters that are not stored never mark the sound.
    COMP::ParameterBase* p = effect.parameter("P1");
    p->clearFlags(COMP::ParameterBase::auto_save);
    root.sound.clearModified();
    host.parameterChanged(p);
    EXPECT_FALSE(root.sound.isModified());
}

TEST_F(HostAutomationRack, ClearingAndRestoringTheSlotTableAroundAHandOver)
{
    SlotUnit& effect = add(1000, ids(2));
    root.sound.clearModified();
    host.clearSlots();
    EXPECT_TRUE(root.sound.isModified());
    EXPECT_EQ(host.boundParameter(16), nullptr);
    EXPECT_FALSE(host.applyHostValue(16, 0.3f)); // no unit is reached while the chain changes
    host.rebuild();
    EXPECT_EQ(host.boundParameter(16), effect.parameter("P1"));

    host.unbindParameter(effect.parameter("P2"));
    EXPECT_EQ(host.boundParameter(17), nullptr);
    EXPECT_EQ(effect.parameter("P2")->hostIndex(), -1);
}

TEST_F(HostAutomationRack, ReassigningAScopeRenumbersInRackOrder)
{
    SlotUnit& a = add(1000, ids(2));
    SlotUnit& b = add(1000, ids(2));
    SlotContainer& gfx = addGlobalFx(1);
    SlotUnit& g = add(1000, ids(2), &gfx);
    remove(a);
    host.rebuild();
    rack.append(&a, false); // back at the end without a new assignment
    EXPECT_TRUE(slotsOf(a).empty());
    (void)root.services.take();

    host.reassignScopeAndNotify(AutomationScope::Rack);
    EXPECT_EQ(slotsOf(b), range(16, 2));
    EXPECT_EQ(slotsOf(a), range(18, 2));
    EXPECT_EQ(slotsOf(gfx), Slots{383});
    EXPECT_EQ(slotsOf(g), range(384, 2)); // the other scope is untouched
    EXPECT_EQ(root.services.take(), (std::vector<HostCall>{{'c', -1, -1.0f, 0}}));
    // A fixed unit gets its static automation back with the rack scope.
    EXPECT_TRUE(gfx.audio()->staticAutomation());

    host.clearScope(AutomationScope::GlobalFx);
    host.rebuild();
    EXPECT_TRUE(slotsOf(g).empty());
    EXPECT_EQ(slotsOf(b), range(16, 2));
}

TEST_F(HostAutomationRack, AddingWhileTheRackIsReadDoesNotNotifyTheHost)
{
    root.services.reading = true;
    (void)root.services.take();
    SlotUnit& effect = add(1000, ids(1));
    EXPECT_EQ(slotsOf(effect), Slots{16});
    for (const HostCall& call : root.services.take())
        EXPECT_NE(call.op, 'c');
}

} // namespace

#include "support/FakeElementHost.h"
#include "support/ParamElement.h"

#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/ElementDispatcherParam.h"
#include "tdsp/dispatcher/ElementDispatcherParamEnum.h"
#include "tdsp/dispatcher/ParamRegistrationCompletion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using DSP::ElementThreadID;
using DSP::ParamValueSource;
using tdsp_test::FakeElementHost;
using tdsp_test::ParamElement;

constexpr ElementThreadID kAudio = ElementThreadID::Audio;
constexpr ElementThreadID kController = ElementThreadID::Controller;

const char* const kModeTexts[] = {"Soft", "Medium", "Hard"};

struct SetterCall {
    float value;
    ParamValueSource source;
};

TEST(ParamRegistration, RegistersEveryKindAndCompletesToSlotsHandlesAndInitialValues)
{
    FakeElementHost host;
    ParamElement element(&host);
    float gain = -1.0f;
    std::atomic<float> ceiling{-1.0f};
    bool bypass = false;
    std::atomic<bool> link{false};
    unsigned int mode = 9;
    std::atomic<unsigned int> character{9};
    std::vector<SetterCall> gainCalls;
    std::vector<bool> linkCalls;
    std::vector<unsigned int> modeCalls;

    // The setter sees the registry's audio-side change source while it runs.
    element
        .registerFloatParamFn(0, "Gain", {-20.0f, 20.0f}, 3.0f, &gain,
                              [&](float v) {
                                  gainCalls.push_back({v, *element.changeSource(kAudio)});
                                  element.suspendCountAtSetter.push_back(element.GetSuspendCount());
                              })
        .SetUnit("dB")
        .SetFlag()
        .SetNumber(7);
    element.registerAtomicFloatParam(1, "Ceiling", {-12.0f, 0.0f}, -0.5f, &ceiling, {}, {});
    element.registerBoolParamFn(2, "Bypass", true, &bypass, {}).SetKindCodeTwo();
    element.registerAtomicBoolParam(3, "Link", true, &link, [&](bool v) { linkCalls.push_back(v); }, {});
    element.registerEnumParamFn(4, "Mode", {0, 2}, 1, kModeTexts, &mode, [&](unsigned v) { modeCalls.push_back(v); })
        .SetKindCodeOne();
    element.registerAtomicEnumParam(5, "Character", {10, 12}, 11, nullptr, &character, {}, {});

    // Registration writes the default into the storage at once.
    EXPECT_EQ(gain, 3.0f);
    EXPECT_EQ(ceiling.load(), -0.5f);
    EXPECT_TRUE(bypass);
    EXPECT_TRUE(link.load());
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(character.load(), 11u);
    EXPECT_EQ(element.numPendingRegistrations(), 6u);
    EXPECT_EQ(element.GetNumParams(), 0u);
    // Before completion the details are the pending entry's.
    EXPECT_EQ(element.GetParam("Gain").GetUnit(), String("dB"));
    EXPECT_EQ(element.GetParam("Mode").GetKindCode(), 1);
    EXPECT_FALSE(element.GetMarkerFlag());

    element.completeParamRegistration();

    EXPECT_TRUE(element.isParamRegistrationComplete());
    EXPECT_TRUE(element.GetMarkerFlag());
    EXPECT_EQ(element.numPendingRegistrations(), 0u);
    EXPECT_EQ(element.GetNumParams(), 6u);
    EXPECT_EQ(element.slotList().size(), 6u);
    ASSERT_EQ(host.reserved.size(), 1u);
    EXPECT_EQ(host.reserved[0], element.GetRequiredMemoryBytes());

    // Initial values reach the audio-side setters once, inside a suspension, from the audio side.
    ASSERT_EQ(gainCalls.size(), 1u);
    EXPECT_EQ(gainCalls[0].value, 3.0f);
    EXPECT_EQ(gainCalls[0].source, (ParamValueSource{0, kAudio}));
    EXPECT_EQ(element.suspendCountAtSetter, std::vector<std::uint32_t>{1});
    EXPECT_EQ(element.GetSuspendCount(), 0u);
    EXPECT_FALSE(element.changeSource(kAudio).has_value());
    EXPECT_EQ(linkCalls, std::vector<bool>{true});
    EXPECT_EQ(modeCalls, std::vector<unsigned>{1});

    // Handles by ID, with the registration's range, default and details.
    const DSP::ElementParamMap& map = element.GetParamMap();
    const auto& gainParam = boost::get<DSP::ElementParam<float>>(map.at("Gain"));
    EXPECT_EQ(gainParam.GetRange(), value_range<float>(-20.0f, 20.0f));
    EXPECT_EQ(gainParam.GetDefaultValue(), 3.0f);
    EXPECT_EQ(gainParam.GetValue(kController), 3.0f);
    EXPECT_EQ(gainParam.GetValue(kAudio), 3.0f);
    EXPECT_EQ(gainParam.GetInfo().GetUnit(), String("dB"));
    EXPECT_TRUE(gainParam.GetInfo().GetFlag());
    EXPECT_EQ(gainParam.GetInfo().GetNumber(), 7);
    EXPECT_EQ(&element.GetParam("Gain"), &gainParam.GetInfo());
    EXPECT_EQ(gainParam.GetImpl()->GetID(), String("Gain"));
    EXPECT_EQ(gainParam.GetImpl()->GetOwner(), &element);

    const auto& bypassParam = boost::get<DSP::ElementParam<bool>>(map.at("Bypass"));
    EXPECT_TRUE(bypassParam.GetValue(kAudio));
    EXPECT_EQ(bypassParam.GetImpl()->GetRange(), value_range<bool>(false, true));
    EXPECT_EQ(bypassParam.GetInfo().GetKindCode(), 2);

    const auto& modeParam = boost::get<DSP::ElementParamEnum>(map.at("Mode"));
    EXPECT_EQ(modeParam.GetRange(), value_range<unsigned int>(0, 2));
    EXPECT_EQ(modeParam.GetInfo().GetKindCode(), 1);
    struct TextCase {
        const char* id;
        unsigned value;
        const char* text;
    };
    for (const TextCase& c : {TextCase{"Mode", 0, "Soft"}, TextCase{"Mode", 2, "Hard"}, TextCase{"Mode", 3, ""},
                              TextCase{"Character", 11, ""}})
        EXPECT_EQ(boost::get<DSP::ElementParamEnum>(map.at(c.id)).GetValueText(c.value), String(c.text)) << c.id << c.value;

    // Dense registration: slot index equals parameter index.
    std::uint32_t expected = 0;
    for (const char* id : {"Gain", "Ceiling", "Bypass", "Link", "Mode", "Character"})
        EXPECT_EQ(element.GetParamIndexForID(id), expected++) << id;

    // The notices of a parameter object go to the host with the element and the ID.
    const_cast<DSP::ElementParam<float>&>(gainParam).GetImpl()->NoticeB(4);
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0].which, 'B');
    EXPECT_EQ(host.notices[0].id, String("Gain"));
    EXPECT_EQ(host.notices[0].argument, 4);

    // A second completion changes nothing.
    element.completeParamRegistration();
    EXPECT_EQ(gainCalls.size(), 1u);
    EXPECT_EQ(host.reserved.size(), 1u);
}

TEST(ParamRegistration, MemberFunctionSettersAreCalledOnTheElement)
{
    FakeElementHost host;
    ParamElement element(&host);
    float gain = 0.0f;
    element.registerFloatParam<ParamElement>(0, "Gain", {0.0f, 1.0f}, 0.25f, &gain, &ParamElement::setGain,
                                             &ParamElement::setGainFromController);
    float trim = 0.0f;
    element.registerFloatParam<ParamElement>(1, "Trim", {0.0f, 1.0f}, 0.5f, &trim, nullptr, nullptr);
    element.completeParamRegistration();
    EXPECT_EQ(element.memberCalls, std::vector<float>{0.25f});
    element.setFloatParamValue(kController, 0, 0.75f);
    EXPECT_EQ(element.controllerMemberCalls, std::vector<float>{0.75f});
    element.setFloatParamValue(kAudio, 1, 0.75f);
    EXPECT_EQ(trim, 0.75f);
}

TEST(ParamRegistration, GapsAndDuplicatesAreSkippedAndLaterSlotsMoveDown)
{
    FakeElementHost host;
    ParamElement element(&host);
    float a = 0.0f, b = 0.0f, c = 0.0f;
    std::vector<int> actions;

    // Registering index 3 first reserves four entries.
    element.registerFloatParamFn(3, "Late", {0.0f, 1.0f}, 0.5f, &c, {});
    EXPECT_EQ(element.numPendingRegistrations(), 4u);
    element.registerFloatParamFn(0, "First", {0.0f, 1.0f}, 0.1f, &a, {});
    element.registerFloatParamFn(2, "Third", {0.0f, 1.0f}, 0.3f, &b, {});
    element.addPostRegistrationAction(0, [&] { actions.push_back(0); });
    element.addPostRegistrationAction(0, [&] { actions.push_back(1); });
    element.addPostRegistrationAction(2, [&] { actions.push_back(2); });
    element.addPostRegistrationAction(3, [&] { actions.push_back(3); });
    // An index without an entry takes no actions.
    element.addPostRegistrationAction(9, [&] { actions.push_back(9); });
    element.completeParamRegistration();

    // Index 1 was never registered: 2 gets slot 1 and 3 gets slot 2; their actions do not run.
    EXPECT_EQ(actions, (std::vector<int>{0, 1}));
    EXPECT_EQ(element.slotList().size(), 3u);
    EXPECT_EQ(element.GetParamIndexForID("Third"), 1u);
    EXPECT_EQ(element.GetParamIndexForID("Late"), 2u);
    EXPECT_EQ(element.getFloatParamValue(kAudio, 1), 0.3f);
    // By index, the parameter index no longer names its own slot.
    EXPECT_EQ(element.getFloatParamValue(kAudio, 3), 0.0f);
}

TEST(ParamRegistration, ADuplicateIdIsRefusedWithoutTouchingTheFirst)
{
    FakeElementHost host;
    ParamElement element(&host);
    float first = 0.0f, second = 0.0f;
    bool flag = false;
    std::vector<int> actions;
    element.registerFloatParamFn(0, "Gain", {0.0f, 1.0f}, 0.2f, &first, {});
    element.registerFloatParamFn(1, "Gain", {0.0f, 10.0f}, 5.0f, &second, {});
    element.registerBoolParamFn(2, "On", true, &flag, {});
    element.addPostRegistrationAction(1, [&] { actions.push_back(1); });
    element.addPostRegistrationAction(2, [&] { actions.push_back(2); });
    first = 0.6f;
    element.completeParamRegistration();

    EXPECT_EQ(element.GetNumParams(), 2u);
    EXPECT_EQ(element.slotList().size(), 2u);
    const auto& gain = boost::get<DSP::ElementParam<float>>(element.GetParamMap().at("Gain"));
    EXPECT_EQ(gain.GetRange(), value_range<float>(0.0f, 1.0f));
    // Completion rewrote the first's default; the refused one's storage kept what it had.
    EXPECT_EQ(first, 0.2f);
    EXPECT_EQ(second, 5.0f);
    EXPECT_EQ(element.GetParamIndexForID("On"), 1u);
    EXPECT_TRUE(actions.empty());
}

TEST(ParamRegistration, ReRegisteringAnIndexKeepsTheLastRecordAndBothIds)
{
    FakeElementHost host;
    ParamElement element(&host);
    float x = 0.0f, y = 0.0f;
    element.registerFloatParamFn(0, "Old", {0.0f, 1.0f}, 0.1f, &x, {}).SetUnit("ms");
    element.registerFloatParamFn(0, "New", {0.0f, 1.0f}, 0.9f, &y, {});
    // Both IDs point at index 0 and its one details record.
    EXPECT_EQ(&element.GetParam("Old"), &element.GetParam("New"));
    EXPECT_EQ(element.GetParam("New").GetUnit(), String("ms"));
    element.completeParamRegistration();
    EXPECT_EQ(element.GetNumParams(), 1u);
    EXPECT_EQ(element.GetParamMap().count("Old"), 0u);
    EXPECT_EQ(element.GetParam("New").GetUnit(), String("ms"));
    EXPECT_EQ(element.GetParam("Old").GetNumber(), 25);
}

TEST(ParamRegistration, ParameterObjectsAndHandlesOutsideTheirSlotsFallBack)
{
    FakeElementHost host;
    ParamElement element(&host);
    bool on = false;
    const auto handle = element.registerBoolParamFn(0, "On", false, &on, {});
    element.completeParamRegistration();
    // Details can be amended only while registration is pending.
    handle.SetNumber(3).SetFlag();
    EXPECT_EQ(element.GetParam("On").GetNumber(), 25);

    // A float object pointing past the slots, or at a slot of another type, answers its default.
    for (std::uint32_t index : {0u, 5u}) {
        DSP::ElementDispatcherParam<float> stray("Stray", &element, &element.slotList(), index, {0.0f, 1.0f}, 0.5f, {});
        stray.SetValue(kController, 1.0f, {});
        EXPECT_EQ(stray.GetValue(kController), 0.5f) << index;
        EXPECT_EQ(stray.GetValue(kAudio), 0.5f) << index;
    }
    EXPECT_FALSE(element.getBoolParamValue(kController, 0));
    EXPECT_TRUE(host.posted.empty());
}

TEST(ParamRegistration, ValueCellsStartAtZeroAndNeverMove)
{
    FakeElementHost host;
    ParamElement element(&host);
    std::atomic<float>* first = element.newFloatValueCell();
    first->store(1.5f);
    std::vector<std::atomic<float>*> more;
    for (int i = 0; i < 100; ++i)
        more.push_back(element.newFloatValueCell());
    EXPECT_EQ(first->load(), 1.5f);
    for (auto* cell : more)
        EXPECT_EQ(cell->load(), 0.0f);
    EXPECT_FALSE(element.newBoolValueCell()->load());
    EXPECT_EQ(element.newUIntValueCell()->load(), 0u);

    std::atomic<float>* cell = element.newFloatValueCell();
    element.registerAtomicFloatParam(0, "Cell", {0.0f, 1.0f}, 0.5f, cell, {}, {});
    EXPECT_EQ(cell->load(), 0.5f);
}

TEST(ParamRegistration, AnEmptyPostRegistrationActionRaises)
{
    FakeElementHost host;
    ParamElement element(&host);
    float x = 0.0f;
    element.registerFloatParamFn(0, "X", {0.0f, 1.0f}, 0.5f, &x, {});
    element.addPostRegistrationAction(0, {});
    EXPECT_THROW(element.completeParamRegistration(), boost::bad_function_call);
}

TEST(ParamRegistration, AThrowingInitialDeliveryStillEndsTheSuspension)
{
    FakeElementHost host;
    ParamElement element(&host);
    float x = 0.0f;
    element.registerFloatParamFn(0, "X", {0.0f, 1.0f}, 0.5f, &x, [](float) { throw std::runtime_error("setter"); });
    EXPECT_THROW(element.completeParamRegistration(), std::runtime_error);
    EXPECT_EQ(element.GetSuspendCount(), 0u);
    // The context slot was restored when the setter threw.
    EXPECT_FALSE(element.changeSource(kAudio).has_value());
}

TEST(ParamRegistration, CompletionDispatchesChildChanges)
{
    FakeElementHost host;
    ParamElement child(&host, "Child");
    float inner = 0.0f;
    child.registerFloatParamFn(0, "Inner", {0.0f, 1.0f}, 0.0f, &inner, {});
    child.completeParamRegistration();
    child.paramsChangedCalls.clear();
    inner = 0.5f;

    ParamElement parent(&host, "Parent");
    parent.AddChild(&child);
    parent.completeParamRegistration();
    EXPECT_EQ(child.paramsChangedCalls, std::vector<bool>{true});
    EXPECT_EQ(child.getFloatParamValue(kController, 0), 0.5f);
}

TEST(ParamRegistration, LookupsByIdOnAnotherElement)
{
    FakeElementHost host;
    ParamElement element(&host);
    float f = 0.0f;
    bool b = false;
    element.registerFloatParamFn(0, "F", {-1.0f, 1.0f}, 0.25f, &f, {});
    element.registerBoolParamFn(1, "B", true, &b, {});
    element.completeParamRegistration();

    EXPECT_EQ(DSP::floatParamRangeForID(&element, "F"), value_range<float>(-1.0f, 1.0f));
    EXPECT_EQ(DSP::floatParamDefaultForID(&element, "F"), 0.25f);
    EXPECT_TRUE(DSP::boolParamDefaultForID(&element, "B"));
    const value_range<float> absent = DSP::floatParamRangeForID(&element, "Nope");
    EXPECT_EQ(absent.minimum, 1.0f);
    EXPECT_EQ(absent.maximum, 0.0f);
    EXPECT_EQ(DSP::floatParamDefaultForID(&element, "Nope"), 0.0f);
    EXPECT_THROW(DSP::floatParamRangeForID(&element, "B"), boost::bad_get);
    EXPECT_THROW(DSP::boolParamDefaultForID(&element, "F"), boost::bad_get);
    EXPECT_THROW(DSP::boolParamDefaultForID(&element, "Nope"), boost::bad_get);
}

TEST(ParamRegistration, SetterWrappersTagAndRestoreTheChangeSource)
{
    checked_value<ParamValueSource> context(ParamValueSource{5, kController});
    std::vector<ParamValueSource> seen;
    auto wrapped = DSP::BindSetterIfNotNull<float>([&](float) { seen.push_back(*context); }, &context);
    wrapped(1.0f, ParamValueSource{1, kAudio});
    EXPECT_EQ(seen, std::vector<ParamValueSource>{(ParamValueSource{1, kAudio})});
    EXPECT_EQ(*context, (ParamValueSource{5, kController}));
    EXPECT_TRUE(DSP::BindSetterIfNotNull<float>({}, &context).empty());

    struct Target {
        float last = 0.0f;
    } target;
    auto converted = DSP::ElementDispatcher_registerParameters_detail::convertLambda<Target, float>(
        &target, [](Target* t, float v) { t->last = v; });
    converted(2.5f);
    EXPECT_EQ(target.last, 2.5f);
    auto empty = DSP::ElementDispatcher_registerParameters_detail::convertLambda<Target, float>(&target, {});
    EXPECT_THROW(empty(1.0f), boost::bad_function_call);
}

} // namespace

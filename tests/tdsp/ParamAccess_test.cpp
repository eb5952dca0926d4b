#include "tests/support/AllocationCounter.h"
#include "support/FakeElementHost.h"
#include "support/ParamElement.h"

#include "tdsp/controller/ElementDispatcherControllerSet.h"
#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/ElementDispatcherParam.h"
#include "tdsp/dispatcher/ElementDispatcherParamEnum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

using DSP::ElementThreadID;
using DSP::ParamValue;
using DSP::ParamValueSource;
using tdsp_test::FakeElementHost;
using tdsp_test::ParamElement;

constexpr ElementThreadID kAudio = ElementThreadID::Audio;
constexpr ElementThreadID kController = ElementThreadID::Controller;

struct Listened {
    ElementThreadID side;
    float value;
    ParamValueSource source;
    bool operator==(const Listened&) const = default;
};

// An element with a float (index 0), a bool (1) and an enumerated (2) parameter in atomic
// storage, recording its audio-side setter calls and a listener on the float.
struct Fixture {
    explicit Fixture(bool withControllerSetter = false)
    {
        element.registerAtomicFloatParam(0, "Gain", {-10.0f, 10.0f}, 1.0f, &gain,
                                         [this](float v) { audioCalls.push_back(v); },
                                         withControllerSetter ? ParamElement::SetterFn<float>(
                                                                    [this](float v) { controllerCalls.push_back(v); })
                                                              : ParamElement::SetterFn<float>());
        element.registerAtomicBoolParam(1, "On", false, &on, {}, {});
        element.registerAtomicEnumParam(2, "Mode", {0, 3}, 0, nullptr, &mode, {}, {});
        element.addPostRegistrationAction(0, [this] {
            element.slotList().attachListener<float>(0, [this](ElementThreadID side, float v, ParamValueSource s) {
                listened.push_back({side, v, s});
            });
        });
        element.completeParamRegistration();
        audioCalls.clear();
        listened.clear();
        element.slotList().typed<float>(0)->ValueChanged().Connect(observer, [this](float v) { signalled.push_back(v); });
    }

    FakeElementHost host;
    ParamElement element{&host};
    std::atomic<float> gain{0.0f};
    std::atomic<bool> on{false};
    std::atomic<unsigned int> mode{0};
    std::vector<float> audioCalls;
    std::vector<float> controllerCalls;
    std::vector<Listened> listened;
    std::vector<float> signalled;
    Trackable observer;
};

TEST(ParamAccess, ByIdReadsAndSetsEachKindAndRefusesMismatches)
{
    Fixture f;
    struct Case {
        const char* id;
        ParamValue value;
        bool accepted;
    };
    for (const Case& c : {Case{"Gain", ParamValue(2.5f), true}, Case{"On", ParamValue(true), true},
                          Case{"Mode", ParamValue(3u), true}, Case{"Gain", ParamValue(true), false},
                          Case{"On", ParamValue(1u), false}, Case{"Mode", ParamValue(1.0f), false},
                          Case{"Missing", ParamValue(1.0f), false}, Case{"gain", ParamValue(1.0f), false}}) {
        const ParamValue before = f.element.GetParamValue(kController, c.id);
        EXPECT_EQ(f.element.SetParamValue(kController, c.id, c.value), c.accepted) << c.id;
        const ParamValue expected = c.accepted ? c.value : before;
        EXPECT_EQ(f.element.GetParamValue(kController, c.id), expected) << c.id;
        // No audio runs: the command ran at once, so the audio side agrees.
        EXPECT_EQ(f.element.GetParamValue(kAudio, c.id), expected) << c.id;
    }
    EXPECT_EQ(f.element.GetParamValue(kAudio, "Missing"), ParamValue(0.0f));
    EXPECT_EQ(f.gain.load(), 2.5f);
    EXPECT_TRUE(f.on.load());
    EXPECT_EQ(f.mode.load(), 3u);
    EXPECT_EQ(f.audioCalls, std::vector<float>{2.5f});
    EXPECT_EQ(f.element.GetParam("Missing").GetNumber(), 25);
    EXPECT_EQ(f.element.GetParamIndexForID("Missing"), DSP::ElementDispatcher::kNoIndex);
    EXPECT_EQ(f.element.getFloatDispatcherParam("On"), nullptr);
    EXPECT_NE(f.element.getBoolDispatcherParam("On"), nullptr);
    EXPECT_NE(f.element.getEnumDispatcherParam("Mode"), nullptr);
    EXPECT_EQ(f.element.getEnumDispatcherParam("Missing"), nullptr);
}

TEST(ParamAccess, ByIndexAnswersZeroForWrongSlotsAndIgnoresThem)
{
    Fixture f;
    EXPECT_EQ(f.element.getFloatParamValue(kAudio, 0), 1.0f);
    EXPECT_EQ(f.element.getFloatParamValue(kAudio, 1), 0.0f);
    EXPECT_EQ(f.element.getFloatParamValue(kAudio, 3), 0.0f);
    EXPECT_FALSE(f.element.getBoolParamValue(kController, 0));
    EXPECT_EQ(f.element.getUIntParamValue(kController, 1), 0u);

    f.element.setFloatParamValue(kAudio, 3, 5.0f);
    f.element.setFloatParamValue(kAudio, 1, 5.0f);
    f.element.setBoolParamValue(kAudio, 0, true);
    f.element.setUIntParamValue(kAudio, 99, 2u);
    EXPECT_EQ(f.gain.load(), 1.0f);
    EXPECT_FALSE(f.on.load());
    EXPECT_TRUE(f.host.posted.empty());

    // Values are clamped into the range on either side.
    f.element.setFloatParamValue(kAudio, 0, 50.0f);
    EXPECT_EQ(f.gain.load(), 10.0f);
    f.element.setUIntParamValue(kController, 2, 7u);
    EXPECT_EQ(f.element.getUIntParamValue(kController, 2), 3u);
    EXPECT_EQ(f.mode.load(), 3u);

    // The audio-side form sets the audio side whatever side it is given.
    f.element.setBoolParamValueOnAudioSide(kController, 1, true);
    EXPECT_TRUE(f.on.load());
    EXPECT_FALSE(f.element.getBoolParamValue(kController, 1));
    EXPECT_EQ(f.host.posted.size(), 1u);
}

TEST(ParamAccess, ControllerChangesWaitForTheAudioSideAsCommands)
{
    Fixture f;
    f.host.processingActive = true;
    f.element.setFloatParamValue(kController, 0, 4.0f);
    ASSERT_EQ(f.host.posted.size(), 1u);
    EXPECT_EQ(f.element.slotList().typed<float>(0)->pendingCommands(), 1u);
    EXPECT_EQ(f.gain.load(), 1.0f);
    EXPECT_TRUE(f.audioCalls.empty());
    EXPECT_EQ(f.signalled, std::vector<float>{4.0f});
    ASSERT_EQ(f.host.paramChanges.size(), 1u);
    EXPECT_EQ(f.host.paramChanges[0].element, &f.element);
    EXPECT_EQ(f.host.paramChanges[0].id, String("Gain"));
    EXPECT_EQ(f.listened, (std::vector<Listened>{{kController, 4.0f, {0, kController}}}));

    // Before the audio side has run the command, the storage's old value is not copied back.
    f.element.DispatchParamChanges();
    EXPECT_EQ(f.element.getFloatParamValue(kController, 0), 4.0f);
    EXPECT_EQ(f.element.paramsChangedCalls, std::vector<bool>{false});

    // The next block runs it on the audio side with the controller's source.
    float left[8] = {}, right[8] = {};
    float* channels[] = {left, right};
    f.element.Process(8, channels);
    EXPECT_EQ(f.gain.load(), 4.0f);
    EXPECT_EQ(f.audioCalls, std::vector<float>{4.0f});
    EXPECT_EQ(f.element.slotList().typed<float>(0)->pendingCommands(), 0u);
    EXPECT_EQ(f.listened.back(), (Listened{kAudio, 4.0f, {0, kController}}));
    f.element.ServiceCommands();
    EXPECT_EQ(f.host.done.size(), 1u);

    // Nothing to hand back: the two sides agree.
    f.element.DispatchParamChanges();
    EXPECT_EQ(f.element.paramsChangedCalls.back(), false);
    EXPECT_EQ(f.signalled.size(), 1u);
}

TEST(ParamAccess, SettingTheHeldValueOnlyCallsTheListeners)
{
    Fixture f;
    f.element.setFloatParamValue(kController, 0, 1.0f);
    EXPECT_EQ(f.listened.size(), 1u);
    EXPECT_TRUE(f.host.posted.empty());
    EXPECT_TRUE(f.host.paramChanges.empty());
    EXPECT_TRUE(f.signalled.empty());
    f.element.setFloatParamValue(kAudio, 0, 1.0f);
    EXPECT_EQ(f.listened.size(), 2u);
    EXPECT_TRUE(f.audioCalls.empty());
}

TEST(ParamAccess, AControllerSideSetterTakesThePlaceOfTheCommand)
{
    Fixture f(true);
    const ParamValueSource quiet{ParamValueSource::kQuietOrigin, kController};
    boost::get<DSP::ElementParam<float>>(f.element.GetParams().at("Gain")).SetValue(kController, 3.0f, quiet);
    EXPECT_EQ(f.controllerCalls, std::vector<float>{3.0f});
    EXPECT_TRUE(f.host.posted.empty());
    EXPECT_EQ(f.gain.load(), 1.0f);
    // Origin 1 keeps the host's notification quiet; the observers still hear it.
    EXPECT_TRUE(f.host.paramChanges.empty());
    EXPECT_EQ(f.signalled, std::vector<float>{3.0f});
}

TEST(ParamAccess, AudioSideChangesReachTheControllerSideWhenDispatched)
{
    Fixture f;
    f.element.setFloatParamValue(kAudio, 0, -2.0f);
    EXPECT_EQ(f.audioCalls, std::vector<float>{-2.0f});
    EXPECT_EQ(f.element.getFloatParamValue(kController, 0), 1.0f);
    EXPECT_TRUE(f.signalled.empty());

    f.element.DispatchParamChanges();
    EXPECT_EQ(f.element.paramsChangedCalls, std::vector<bool>{true});
    EXPECT_EQ(f.element.getFloatParamValue(kController, 0), -2.0f);
    EXPECT_EQ(f.signalled, std::vector<float>{-2.0f});
    ASSERT_EQ(f.host.paramChanges.size(), 1u);

    // Inside a change begun elsewhere the change keeps that change's source; origin 1 stays
    // quiet towards the host.
    f.element.changeSource(kAudio) = checked_value<ParamValueSource>({ParamValueSource::kQuietOrigin, kController});
    f.element.setFloatParamValue(kAudio, 0, -3.0f);
    f.element.changeSource(kAudio).reset();
    EXPECT_EQ(f.listened.back(), (Listened{kAudio, -3.0f, {1, kController}}));
    f.element.DispatchParamChanges();
    EXPECT_EQ(f.signalled.back(), -3.0f);
    EXPECT_EQ(f.host.paramChanges.size(), 1u);
}

TEST(ParamAccess, DeliveryRunsWhenOnParamsChangedThrows)
{
    Fixture f;
    f.element.onParamsChanged = [] { throw std::runtime_error("hook"); };
    f.element.setFloatParamValue(kAudio, 0, 6.0f);
    EXPECT_THROW(f.element.DispatchParamChanges(), std::runtime_error);
    EXPECT_EQ(f.signalled, std::vector<float>{6.0f});
}

TEST(ParamAccess, AnEmptyListenerRaisesOutOfTheSet)
{
    Fixture f;
    f.element.slotList().attachListener<float>(0, {});
    EXPECT_THROW(f.element.setFloatParamValue(kController, 0, 2.0f), boost::bad_function_call);
    // Listeners of another type or of a missing slot are dropped.
    f.element.slotList().attachListener<bool>(0, {});
    f.element.slotList().attachListener<float>(9, {});
    EXPECT_NO_THROW(f.element.setBoolParamValue(kController, 1, true));
}

TEST(ParamAccess, TheControllerSetIsCreatedOnce)
{
    Fixture f;
    Controller::ControllerSet* set = f.element.GetControllerSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(f.element.GetControllerSet(), set);
    EXPECT_EQ(f.element.createdControllerSets, 1);
    auto* dispatcherSet = dynamic_cast<Controller::ElementDispatcherControllerSet*>(set);
    ASSERT_NE(dispatcherSet, nullptr);
    EXPECT_EQ(dispatcherSet->GetDispatcher(), &f.element);
}

TEST(ParamAccess, ARecursiveOrFailedControllerSetCreationRaises)
{
    const char* const kRecursive =
        "Calling ElementDispatcher::GetControllerSet() recursively. Make sure your custom controller set's "
        "constructor does not call through to GetControllerSet()!";
    {
        Fixture f;
        f.element.createControllerSet = [&f]() -> Controller::ControllerSet* { return f.element.GetControllerSet(); };
        try {
            f.element.GetControllerSet();
            FAIL() << "no exception";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), kRecursive);
        }
    }
    {
        Fixture f;
        f.element.createControllerSet = []() -> Controller::ControllerSet* { throw std::runtime_error("create"); };
        EXPECT_THROW(f.element.GetControllerSet(), std::runtime_error);
        EXPECT_THROW(f.element.GetControllerSet(), std::logic_error);
        EXPECT_EQ(f.element.createdControllerSets, 1);
    }
}

TEST(ParamAccess, TheAudioSideNeitherAllocatesNorLooksUp)
{
    Fixture f;
    f.host.processingActive = true;
    // Controller-side sets allocate their commands here, on the control side.
    f.element.setFloatParamValue(kController, 0, 2.0f);
    f.element.setBoolParamValue(kController, 1, true);
    f.element.setUIntParamValue(kController, 2, 2u);
    // The fixture's own recorders must not allocate inside the scope.
    f.listened.reserve(512);
    f.audioCalls.reserve(512);
    float sum = 0.0f;
    long allocations = 0;
    {
        vt_test::AllocationScope scope;
        f.element.executePendingCommands();
        for (int i = 0; i < 100; ++i) {
            f.element.setFloatParamValue(kAudio, 0, float(i % 10));
            f.element.setUIntParamValue(kAudio, 2, unsigned(i % 4));
            sum += f.element.getFloatParamValue(kAudio, 0);
            f.element.slotList()[1].setValue(kAudio, ParamValue(i % 2 == 0), {0, kAudio});
        }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(sum, 450.0f);
    EXPECT_EQ(f.mode.load(), 3u);
}

} // namespace

// No allocation in the audio-thread paths of effects, the stereo wrapper, the broadcaster
// and parameters, counted by the shared allocation counter while a scope is open on the
// calling thread.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "engine/time/TimeInfoBroadcaster.h"
#include "support/RackFakes.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using CountingScope = vt_test::AllocationScope;

using namespace OVN::VLTR::COMP;
using vt_test::FakeEffect;
using vt_test::FakeHostAutomation;
using vt_test::FakeOwner;

TEST(AudioPathAllocation, CountingScopeSeesAllocations)
{
    CountingScope scope;
    auto* p = new int(3);
    // The pointer escapes, so the compiler cannot leave the allocation out.
    asm volatile("" : : "r"(p) : "memory");
    delete p;
    EXPECT_EQ(scope.allocations(), 1);
}

TEST(AudioPathAllocation, ParametersAllocateNothing)
{
    FakeEffect effect;
    FakeOwner owner(&effect);
    FakeHostAutomation host;
    OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(
        [](OVN::VLTR::DB::Database* root) -> OVN::VLTR::DB::HostAutomationDatabase* {
            return reinterpret_cast<FakeHostAutomation*>(root);
        });
    Parameter<float> gain("Gain", "G", &owner);
    gain.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter>(
        &FakeEffect::setGain, &FakeEffect::getGain));
    gain.addFlags(ParameterBase::owns_adaptor | ParameterBase::auto_save);
    OVN::VLTR::DB::DatabaseOwner::attachRoot(&gain, reinterpret_cast<OVN::VLTR::DB::Database*>(&host));
    gain.setHostIndex(0);
    Parameter<int> steps("Steps", "S", &owner);
    steps.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, LinearValueConverter<int>>(
        &FakeEffect::setSteps, &FakeEffect::getSteps, {0, 24}));
    steps.addFlags(ParameterBase::owns_adaptor);
    const uint32_t bit = gain.allocateListenerBit();

    {
        CountingScope scope;
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(i) / 100.0f;
            gain.setValue(x);
            gain.setNormalizedValue(1.0f - x);
            gain.setModulationOffset(x * 0.5f);
            gain.applyModulation();
            effect.setGain(x);
            gain.syncFromEffect();
            float f;
            gain.getValue(f);
            (void)gain.getNormalizedValue();
            (void)gain.takeChange(bit);
            steps.setNormalizedValue(x);
            steps.setValue(static_cast<int>(i % 24));
            gain.resetEffectToDefault();
        }
        gain.clearModulationOffset();
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_GT(host.reports, 0);
    OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(nullptr);
}

TEST(AudioPathAllocation, EffectsAndBroadcasterAllocateNothing)
{
    auto stereo = std::make_unique<OVN::DSP::EffectBaseStereo<FakeEffect>>();
    stereo->initialize();
    stereo->prepare(96000.0f, 128, 2);
    ComponentStereoAdaptor adaptor;
    OVN::VLTR::TimeInfoBroadcaster broadcaster;
    struct Listener : OVN::DSP::TimeInfoListener {
        uint32_t timeInfoFlags() const override { return 7; }
    } listener;
    broadcaster.addListener(&listener);
    OVN::DSP::TimeInfoRecord record;

    CountingScope scope;
    for (int i = 0; i < 50; ++i) {
        stereo->switchOnNow(i % 2 == 0);
        adaptor.set(stereo.get(), i % 3 == 0, true);
        for (int k = 0; k < 3; ++k)
            stereo->controlStep();
        stereo->switchOff(i % 2 == 1);
        stereo->controlStep();
        stereo->reset();
        record.tempo = 100.0f + static_cast<float>(i);
        record.songPosition = i;
        broadcaster.update(&record);
        broadcaster.resendTempo();
    }
    EXPECT_EQ(scope.allocations(), 0);
}

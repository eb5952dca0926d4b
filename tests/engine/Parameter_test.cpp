// Rack parameters: value model, conversions, modulation, change notification, flags and
// host reports, and the value adaptors.

#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectGetValueAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

using namespace OVN::VLTR::COMP;
using vt_test::FakeEffect;
using vt_test::FakeHostAutomation;
using vt_test::FakeOwner;

namespace {

using GainAdaptor = EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter>;
using StepsAdaptor = EffectValueChangeAdaptorDouble<FakeEffect, LinearValueConverter<int>>;
using OnAdaptor = EffectValueChangeAdaptorDouble<FakeEffect, BoolValueConverter>;

// One unit with a float, an int (0..10) and a bool parameter on a fake effect, linked to a
// fake host-automation database.
struct Unit {
    Unit()
    {
        OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(
            [](OVN::VLTR::DB::Database* root) -> OVN::VLTR::DB::HostAutomationDatabase* {
                return reinterpret_cast<FakeHostAutomation*>(root);
            });
        gain.setValueAdaptor(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        steps.setValueAdaptor(new StepsAdaptor(&FakeEffect::setSteps, &FakeEffect::getSteps, {0, 10}));
        on.setValueAdaptor(new OnAdaptor(&FakeEffect::setOn, &FakeEffect::getOn));
        for (ParameterBase* p : all()) {
            p->addFlags(ParameterBase::owns_adaptor);
            // The root link stands for the root database whose lookup yields the host.
            OVN::VLTR::DB::DatabaseOwner::attachRoot(p, reinterpret_cast<OVN::VLTR::DB::Database*>(&host));
            p->setHostIndex(3);
        }
    }
    ~Unit() { OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(nullptr); }

    std::vector<ParameterBase*> all() { return {&gain, &steps, &on}; }

    FakeEffect effect;
    FakeHostAutomation host;
    FakeOwner owner{&effect};
    Parameter<float> gain{"Gain", "G", &owner};
    Parameter<int> steps{"Steps", "St", &owner};
    Parameter<bool> on{"On", "On", &owner};
};

} // namespace

TEST(Parameter, InitialState)
{
    Unit u;
    EXPECT_EQ(u.gain.flags(), 0x2940u | ParameterBase::owns_adaptor);
    EXPECT_EQ(u.gain.changeMask(), 0xFFFFFFFFu);
    EXPECT_EQ(u.gain.value(), 0.5f);
    EXPECT_EQ(u.steps.defaultValue(), 0);
    EXPECT_FALSE(u.on.defaultValue());
    EXPECT_EQ(u.gain.remoteMin(), 0.0f);
    EXPECT_EQ(u.gain.remoteMax(), 1.0f);
    EXPECT_TRUE(u.gain.isFloat() && !u.gain.isInt() && !u.gain.isBool());
    EXPECT_TRUE(u.steps.isInt() && u.on.isBool());
    EXPECT_EQ(u.gain.hostAutomation(), &u.host);
    EXPECT_TRUE(u.gain.isOfferedForModulation());
    u.gain.addFlags(ParameterBase::meta_param);
    EXPECT_FALSE(u.gain.isOfferedForModulation());
}

TEST(Parameter, AttachWithoutRootOrLookupHasNoHost)
{
    FakeOwner owner;
    Parameter<float> p("P", "P", &owner);
    p.attach();
    EXPECT_EQ(p.hostAutomation(), nullptr);
    p.setValue(0.25f); // nothing to report to, no failure
    EXPECT_EQ(p.value(), 0.25f);
}

TEST(Parameter, SetValueComparesCurrentAndRecorded)
{
    Unit u;
    // Effect and record both hold 0.5: nothing happens.
    u.gain.setValue(0.5f);
    EXPECT_EQ(u.host.reports, 0);
    EXPECT_EQ(u.owner.changes, 0);

    // The effect alone changed: the value is assigned again.
    u.effect.setGain(0.7f);
    const uint32_t bit = u.gain.allocateListenerBit();
    u.gain.takeChange(bit);
    u.gain.setValue(0.5f);
    EXPECT_EQ(u.effect.getGain(), 0.5f);
    EXPECT_EQ(u.host.reports, 1);
    EXPECT_EQ(u.owner.changes, 1);
    EXPECT_TRUE(u.gain.takeChange(bit));
    EXPECT_FALSE(u.gain.takeChange(bit));

    u.gain.setValue(0.25);
    EXPECT_EQ(u.host.lastReported, 0.25f);
    float f = 0;
    u.gain.getValue(f);
    EXPECT_EQ(f, 0.25f);
}

TEST(Parameter, ConversionsBetweenValueTypes)
{
    struct Case {
        float in;
        int asInt;
        bool asBool;
    };
    // Floats into int and bool parameters: nearest integer, halves to even.
    const Case cases[] = {
        {2.5f, 2, true}, {3.5f, 4, true}, {0.5f, 0, false}, {0.51f, 1, true},
        {-0.6f, -1, true}, {1.5f, 2, true}, {-2.5f, -2, true}, {0.0f, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parameter<int>::convert(c.in), c.asInt) << c.in;
        EXPECT_EQ(Parameter<bool>::convert(c.in), c.asBool) << c.in;
    }
    EXPECT_EQ(Parameter<float>::convert(7), 7.0f);
    EXPECT_EQ(Parameter<float>::convert(true), 1.0f);
    EXPECT_EQ(Parameter<int>::convert(true), 1);
    EXPECT_TRUE(Parameter<bool>::convert(-3));
    EXPECT_EQ(Parameter<int>::convert(1e12f), INT_MAX);
    EXPECT_EQ(Parameter<int>::convert(std::nanf("")), 0);

    Unit u;
    u.on.setValue(0.5f);
    bool b = true;
    u.on.getValue(b);
    EXPECT_FALSE(b);
    u.on.setValue(1.5f);
    u.on.getValue(b);
    EXPECT_TRUE(b);
    EXPECT_TRUE(u.effect.getOn());

    u.steps.setValue(3.5f);
    EXPECT_EQ(u.effect.getSteps(), 4);
    float f = 0;
    u.steps.getValue(f);
    EXPECT_EQ(f, 4.0f);

    // Float read as int truncates toward zero.
    u.gain.setValue(0.9f);
    int i = -1;
    u.gain.getValue(i);
    EXPECT_EQ(i, 0);
    u.gain.getValue(b);
    EXPECT_TRUE(b);
}

TEST(Parameter, NormalizedValuesThroughLinearConverter)
{
    Unit u;
    u.steps.setNormalizedValue(0.26f); // 2.6 -> 3
    EXPECT_EQ(u.effect.getSteps(), 3);
    EXPECT_FLOAT_EQ(u.steps.getNormalizedValue(), 0.3f);
    u.steps.setNormalizedValue(0.25f); // 2.5 -> 3 (halves away from zero)
    EXPECT_EQ(u.steps.value(), 3);
}

TEST(Parameter, DefaultAlsoSetsTheValue)
{
    Unit u;
    u.gain.setDefault(0.8f);
    EXPECT_EQ(u.gain.value(), 0.8f);
    EXPECT_EQ(u.effect.getGain(), 0.8f);
    int i = 0;
    u.steps.setDefault(7);
    u.steps.getDefault(i);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(u.effect.getSteps(), 7);
    bool b = false;
    u.steps.getDefault(b);
    EXPECT_TRUE(b);

    u.gain.setValue(0.1f);
    u.gain.resetEffectToDefault();
    EXPECT_EQ(u.effect.getGain(), 0.8f);
    EXPECT_EQ(u.gain.value(), 0.1f) << "the record follows at the next sync";
    u.gain.syncFromEffect();
    EXPECT_EQ(u.gain.value(), 0.8f);
}

TEST(Parameter, ModulationOffsetClampsToTheRange)
{
    Unit u;
    u.gain.setValue(0.9f);
    const int changes = u.owner.changes;
    const uint32_t bit = u.gain.allocateListenerBit();
    u.gain.takeChange(bit);

    u.gain.setModulationOffset(0.3f);
    EXPECT_EQ(u.effect.getGain(), 1.0f);
    EXPECT_NEAR(u.gain.appliedModulation(), 0.1f, 1e-6f);
    float f = 0;
    u.gain.getValue(f);
    EXPECT_NEAR(f, 0.9f, 1e-6f);
    EXPECT_EQ(u.gain.value(), 0.9f);
    EXPECT_TRUE(u.gain.takeChange(bit));
    EXPECT_EQ(u.owner.changes, changes) << "modulation is no assignment";

    u.gain.setModulationOffset(0.3f); // unchanged: nothing
    EXPECT_FALSE(u.gain.takeChange(bit));

    u.gain.setModulationOffset(-2.0f);
    EXPECT_EQ(u.effect.getGain(), 0.0f);
    EXPECT_NEAR(u.gain.appliedModulation(), -0.9f, 1e-6f);

    // A value set under modulation is written with the offset on top.
    u.gain.setModulationOffset(0.05f);
    u.gain.setValue(0.5f);
    EXPECT_NEAR(u.effect.getGain(), 0.55f, 1e-6f);
    u.gain.getValue(f);
    EXPECT_NEAR(f, 0.5f, 1e-6f);

    u.gain.clearModulationOffset();
    EXPECT_EQ(u.effect.getGain(), 0.5f);
    EXPECT_EQ(u.gain.appliedModulation(), 0.0f);
    EXPECT_TRUE(u.gain.takeChange(bit));
    u.gain.clearModulationOffset(); // marks a change even at 0
    EXPECT_TRUE(u.gain.takeChange(bit));

    // Outside the chain the offset is only recorded.
    u.owner.inChain = false;
    u.gain.setModulationOffset(0.2f);
    EXPECT_EQ(u.effect.getGain(), 0.5f);
    u.gain.applyModulation();
    EXPECT_NEAR(u.effect.getGain(), 0.7f, 1e-6f);
}

TEST(Parameter, ListenerBits)
{
    Unit u;
    uint32_t expected = 1;
    for (int i = 0; i < 31; ++i, expected <<= 1)
        EXPECT_EQ(u.gain.allocateListenerBit(), expected);
    EXPECT_EQ(u.gain.allocateListenerBit(), 0u) << "the 32nd listener gets nothing";
    u.gain.releaseListenerBit(8);
    EXPECT_EQ(u.gain.allocateListenerBit(), 8u);
}

TEST(Parameter, HostReportsAreSuppressedByFlagAndPolling)
{
    Unit u;
    u.gain.addFlags(ParameterBase::no_host_report);
    u.gain.setValue(0.1f);
    EXPECT_EQ(u.host.reports, 0);
    EXPECT_EQ(u.owner.changes, 1);
    u.gain.clearFlags(ParameterBase::no_host_report);

    // The poll pulls a value that changed inside the effect without reporting it.
    u.effect.setGain(0.6f);
    u.gain.setPolling(true);
    u.gain.syncFromEffect();
    u.gain.setPolling(false);
    EXPECT_EQ(u.gain.value(), 0.6f);
    EXPECT_EQ(u.host.reports, 0);
    EXPECT_EQ(u.owner.changes, 2);

    u.gain.setValue(0.2f);
    EXPECT_EQ(u.host.reports, 1);
}

TEST(Parameter, SyncWithoutApplyOnlyRecords)
{
    FakeEffect effect;
    FakeOwner owner(&effect);
    Parameter<float> p("P", "P", &owner);
    int writes = 0;
    struct CountingAdaptor : ValueAdaptor<float> {
        int* writes;
        FakeEffect* effect;
        float toNormalized(float v) const override { return v; }
        float fromNormalized(float n) const override { return n; }
        void set(void*, float, bool) override { ++*writes; }
        float get(void*, bool) override { return effect->getGain(); }
    } adaptor;
    adaptor.writes = &writes;
    adaptor.effect = &effect;
    p.setValueAdaptor(&adaptor);
    p.addFlags(ParameterBase::sync_without_apply);
    effect.setGain(0.3f);
    p.syncFromEffect();
    EXPECT_EQ(p.value(), 0.3f);
    EXPECT_EQ(writes, 0);
    p.syncFromEffect(); // nothing new
    EXPECT_EQ(owner.changes, 1);
}

TEST(ValueAdaptors, CacheGetterAndGetOnly)
{
    FakeEffect effect;
    EffectValueChangeAdaptor<FakeEffect, LinearValueConverter<float>> setOnly(&FakeEffect::setGain, {-12.0f, 12.0f});
    EXPECT_FLOAT_EQ(setOnly.fromNormalized(0.75f), 6.0f);
    EXPECT_FLOAT_EQ(setOnly.toNormalized(-6.0f), 0.25f);
    setOnly.set(&effect, 3.0f, false);
    EXPECT_EQ(effect.getGain(), 0.5f) << "not applied";
    EXPECT_EQ(setOnly.get(&effect, false), 3.0f) << "no getter: the cached value";
    setOnly.set(&effect, 4.0f, true);
    EXPECT_EQ(effect.getGain(), 4.0f);

    EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter> both(&FakeEffect::setGain, &FakeEffect::getGain);
    both.set(&effect, 0.4f, true);
    effect.setGain(0.45f);
    EXPECT_EQ(both.get(&effect, true), 0.4f);
    EXPECT_EQ(both.get(&effect, false), 0.45f);

    EffectGetValueAdaptor<FakeEffect, BoolValueConverter> getOnly(&FakeEffect::getOn);
    getOnly.set(&effect, true, true);
    EXPECT_FALSE(effect.getOn());
    effect.setOn(true);
    EXPECT_TRUE(getOnly.get(&effect, true));

    BoolValueConverter b;
    EXPECT_FALSE(b.fromNormalized(0.5f));
    EXPECT_TRUE(b.fromNormalized(0.51f));
    LinearValueConverter<int> empty(5, 5);
    EXPECT_EQ(empty.toNormalized(5), 0.0f);
}

TEST(Parameter, OwnedAdaptorAndConverterAreDeleted)
{
    static int deleted = 0;
    struct Tracked : ValueAdaptor<int> {
        ~Tracked() override { ++deleted; }
        float toNormalized(int v) const override { return float(v); }
        int fromNormalized(float n) const override { return int(n); }
        void set(void*, int, bool) override {}
        int get(void*, bool) override { return 0; }
    };
    struct TrackedConverter : StreamValueConverter<int> {
        ~TrackedConverter() override { ++deleted; }
        int toStored(int v) override { return v; }
        int fromStored(int v) override { return v; }
        void readXml(OVN::XML::Node) override {}
        void readBinary(OVN::GP::Stream&) override {}
        void writeXml(OVN::XML::Node) override {}
        void writeBinary(OVN::GP::Stream&) override {}
    };
    FakeOwner owner;
    Tracked kept;
    {
        Parameter<int> owning("A", "A", &owner);
        owning.setValueAdaptor(new Tracked);
        owning.addFlags(ParameterBase::owns_adaptor);
        owning.setStreamConverter(new TrackedConverter, true);
        Parameter<int> borrowing("B", "B", &owner);
        borrowing.setValueAdaptor(&kept);
    }
    EXPECT_EQ(deleted, 2);
}

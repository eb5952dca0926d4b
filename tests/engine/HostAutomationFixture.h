#pragma once
// A rack around a real host-automation database: a root database with a real sound
// database, units with any number of automatable float parameters (short ids given by the
// test), fixed units by type id, a global-effects container, and a fake instrument that
// records every touch, report, release, list change and automation event.

#include "engine/control/HostAutomationDatabase.h"
#include "engine/control/HostAutomationServices.h"
#include "support/ComponentFakes.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt_test {

struct HostCall {
    char op; // 't' touch, 'r' report, 'l' release, 'c' list changed, 'e' automation event
    int32_t slot;
    float value;
    int32_t kind;
    friend bool operator==(const HostCall&, const HostCall&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const HostCall& c)
{
    return out << c.op << '(' << c.slot << ", " << c.value << ", " << c.kind << ')';
}

class FakeHostServices : public DB::HostAutomationServices {
public:
    bool isInitialized() const override { return initialized; }
    void notifyHostParametersChanged(int32_t first, int32_t count) override { add({'c', first, float(count), 0}); }
    void dispatchAutomationEvent(int32_t slot, float value) override
    {
        add({'e', slot, value, 0});
        if (target != nullptr)
            target->applyHostValue(slot, value);
    }
    void touchParameter(int32_t slot, int32_t kind) override { add({'t', slot, 0.0f, kind}); }
    void reportParameterValue(int32_t slot, float value, int32_t kind) override { add({'r', slot, value, kind}); }
    void releaseParameter(int32_t slot, int32_t kind) override { add({'l', slot, 0.0f, kind}); }
    bool isRackReading() const override { return reading; }
    std::thread::id editorThreadId() const override { return editor; }
    std::thread::id audioThreadId() const override { return audio; }
    std::thread::id eventThreadId() const override { return event; }

    std::vector<HostCall> take()
    {
        std::lock_guard lock(mutex);
        std::vector<HostCall> out;
        out.swap(calls);
        return out;
    }

    bool initialized = true;
    bool reading = false;
    std::thread::id editor = std::this_thread::get_id();
    std::thread::id audio;
    std::thread::id event;
    DB::HostAutomationDatabase* target = nullptr;

private:
    void add(const HostCall& call)
    {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    std::mutex mutex;
    std::vector<HostCall> calls;
};

class HostRoot : public DB::Database {
public:
    HostRoot()
    {
        attachRoot(this, this);
        attachRoot(&host, this);
        host.setServices(&services);
        services.target = &host;
        const std::pair<int32_t, const char*> names[] = {
            {100, "Rack"},           {4000, "Tuner"},          {12000, "Metronome"}, {53000, "Diza Zuveroz"},
            {55000, "Preset Volume"}, {69000, "TapeDeck 1"},   {70000, "TapeDeck 2"}, {99000, "Global FX"},
            {141000, "Sidechain Input"}, {153000, "Macros"},   {1000, "Effect"},     {90000, "Split"},
        };
        for (const auto& [id, name] : names)
            components.names[id] = name;
    }

    DB::SoundDatabase* soundDatabase() override { return &sound; }
    DB::ComponentsDatabase* componentsDatabase() override { return &components; }
    DB::RealTimeControlDatabase* realTimeControlDatabase() override { return &control; }

    DB::SoundDatabase sound;
    FakeComponents components;
    FakeControl control;
    DB::HostAutomationDatabase host;
    FakeHostServices services;
};

// Formats a normalised value as "v=0.25".
inline void slotTestFormatter(float value, std::string& text, COMP::ParameterOwner*)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "v=%.2f", double(value));
    text = buffer;
}

// A binding with one float parameter per short id (after "Pwr" when the unit has a switch).
class SlotBinding : public TestBinding {
public:
    explicit SlotBinding(std::vector<std::string> ids) : m_ids(std::move(ids)) {}
    void createParameters() override
    {
        ComponentAudioBase::createParameters();
        for (const std::string& id : m_ids)
            addFloatParameter(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f), "Name " + id,
                              id, &slotTestFormatter, true, true);
    }

private:
    std::vector<std::string> m_ids;
};

class SlotUnit : public TestUnit {
public:
    SlotUnit(int32_t type, std::vector<std::string> ids) : TestUnit(type), ids(std::move(ids)) {}
    COMP::ComponentAudioBase* createAudio() override { return new SlotBinding(ids); }
    COMP::ParameterBase* parameter(const std::string& id) { return audio()->findParameter(id); }
    std::vector<std::string> ids;
};

class SlotContainer : public SlotUnit, public DB::ComponentContainer {
public:
    SlotContainer(int32_t type, std::vector<std::string> ids) : SlotUnit(type, std::move(ids)) {}
    bool isUnitContainer() const override { return true; }
};

// "P1" .. "Pn", or with another prefix.
inline std::vector<std::string> ids(int n, const std::string& prefix = "P")
{
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

class HostAutomationRack : public ::testing::Test {
protected:
    void SetUp() override
    {
        DB::HostAutomationDatabase::setRootLookup([](DB::Database* root) -> DB::HostAutomationDatabase* {
            auto* r = dynamic_cast<HostRoot*>(root);
            return r != nullptr ? &r->host : nullptr;
        });
    }
    void TearDown() override { DB::HostAutomationDatabase::setRootLookup(nullptr); }

    // A unit without on/off switch; entered into parent's list (the rack's by default) with
    // the notifications of a real insertion, then the slot table is rebuilt as the audio rack
    // does after every structural change.
    template <class Unit = SlotUnit>
    Unit& add(int32_t type, std::vector<std::string> parameterIds, DB::ComponentContainer* parent = nullptr,
              bool fix = false)
    {
        auto owned = std::make_unique<Unit>(type, std::move(parameterIds));
        Unit& unit = *owned;
        unit.onOffSwitch = false;
        unit.fix = fix;
        root.adopt(&unit);
        if (parent != nullptr)
            unit.setParentContainer(parent);
        unit.attachToRack(&rack);
        unit.configure();
        (parent != nullptr ? *parent : static_cast<DB::ComponentContainer&>(rack)).append(&unit, true);
        root.host.rebuild();
        units.push_back(std::move(owned));
        return unit;
    }
    // A fixed unit, with its automation switched on (which places it).
    SlotUnit& addFixed(int32_t type, int n, const std::string& prefix = "P")
    {
        SlotUnit& unit = add(type, ids(n, prefix), nullptr, true);
        if (type == 100)
            rack.setInOutUnit(&unit);
        unit.audio()->setEnableAutomation(true);
        return unit;
    }
    SlotContainer& addGlobalFx(int n)
    {
        SlotContainer& gfx = add<SlotContainer>(99000, ids(n, "G"), nullptr, true);
        rack.setGlobalFxUnit(&gfx);
        gfx.audio()->setEnableAutomation(true);
        return gfx;
    }
    // Without the rebuild that follows in the rack.
    void remove(COMP::Component& unit) { rack.remove(&unit, true); }

    // The short id bound to the slot and the slot's unit, or "" when unbound.
    std::string boundId(int32_t slot) const
    {
        COMP::ParameterBase* p = root.host.boundParameter(slot);
        return p != nullptr ? p->shortId() : "";
    }
    const COMP::Component* boundUnit(int32_t slot) const
    {
        COMP::ParameterBase* p = root.host.boundParameter(slot);
        return p != nullptr ? dynamic_cast<const COMP::Component*>(p->owner()) : nullptr;
    }
    // The slots whose bound parameter belongs to unit, ascending.
    std::vector<int32_t> slotsOf(const COMP::Component& unit) const
    {
        std::vector<int32_t> out;
        for (int32_t s = 0; s < DB::HostAutomationDatabase::slotCount; ++s)
            if (boundUnit(s) == &unit)
                out.push_back(s);
        return out;
    }
    static std::vector<int32_t> range(int32_t first, int32_t count)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(first + i);
        return out;
    }

    HostRoot root;
    DB::Rack& rack = root.sound.rack();
    DB::HostAutomationDatabase& host = root.host;
    std::vector<std::unique_ptr<COMP::Component>> units;
};

} // namespace vt_test

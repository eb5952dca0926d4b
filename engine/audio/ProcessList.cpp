#include "engine/audio/ProcessList.h"

#include "engine/comp/AudioConnectionMap.h"
#include "engine/comp/Component.h"
#include "engine/dsp/EffectBase.h"
#include "engine/time/TimeInfoBroadcaster.h"

#include <algorithm>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::AudioConnectionMap;
using OVN::VLTR::COMP::AudioPassRecord;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ControlFunction;
using OVN::VLTR::COMP::ProcessFunction;
using OVN::VLTR::COMP::SignalRecord;

void ProcessList::build(const std::vector<Component*>& walk, OVN::VLTR::TimeInfoBroadcaster* broadcaster,
                        const SignalRecord& mainBus, const SignalRecord* sideChainBus)
{
    clear();
    if (walk.empty())
        return;
    AudioConnectionMap map;
    map.setSideChainRecord(sideChainBus);
    for (Component* unit : walk)
        if (unit->hasAudio())
            unit->audio()->requestBuffers(map);
    map.setCurrentRecord(&mainBus);

    std::vector<Component*> added;
    for (Component* unit : walk) {
        ComponentAudioBase* binding = unit->audio();
        if (binding == nullptr)
            continue;
        void* effect = binding->effect();
        const SignalRecord* record = binding->connectBuffers(map.currentRecord());
        const bool processes = binding->processFunction() != nullptr;
        const bool controls = binding->controlFunction() != nullptr;
        if (processes)
            binding->addProcessEntry(*this, effect, record);
        if (controls)
            binding->addControlEntry(*this, effect);
        if (processes || controls) {
            if (broadcaster != nullptr)
                binding->registerTimeInfo(*broadcaster);
            added.push_back(unit);
        }
    }
    for (Component* unit : added) {
        if (unit->isOutOfChain()) {
            unit->enterChain();
            unit->audio()->linkRackUnits();
        }
    }
    m_buffers = map.takeBuffers();
}

void ProcessList::addProcessEntry(Component* unit, ComponentAudioBase* binding, ProcessFunction process,
                                  ControlFunction control, void* effect, const SignalRecord* record)
{
    Entry entry{unit, binding, process, control, effect, {}};
    if (record != nullptr)
        entry.record = *record;
    m_audio.push_back(std::move(entry));
}

void ProcessList::addControlEntry(Component* unit, ComponentAudioBase* binding, ProcessFunction process,
                                  ControlFunction control, void* effect)
{
    m_control.push_back(Entry{unit, binding, process, control, effect, {}});
}

void ProcessList::clear()
{
    m_audio.clear();
    m_control.clear();
}

void ProcessList::collectComponents(std::set<Component*>& units) const
{
    for (const std::vector<Entry>* entries : {&m_audio, &m_control})
        for (const Entry& entry : *entries)
            units.insert(entry.unit);
}

void ProcessList::eraseComponents(std::set<Component*>& units) const
{
    for (const std::vector<Entry>* entries : {&m_audio, &m_control})
        for (const Entry& entry : *entries)
            units.erase(entry.unit);
}

void ProcessList::unregisterTimeInfo(OVN::VLTR::TimeInfoBroadcaster& broadcaster) const
{
    std::vector<OVN::DSP::EffectBase*> removed;
    for (const std::vector<Entry>* entries : {&m_audio, &m_control}) {
        for (const Entry& entry : *entries) {
            OVN::DSP::EffectBase* effect = entry.binding != nullptr ? entry.binding->effectBase() : nullptr;
            if (effect == nullptr || std::find(removed.begin(), removed.end(), effect) != removed.end())
                continue;
            broadcaster.removeListener(effect);
            removed.push_back(effect);
        }
    }
}

void ProcessList::clearAudioStartedMarks() const
{
    for (const std::vector<Entry>* entries : {&m_audio, &m_control})
        for (const Entry& entry : *entries)
            if (entry.unit->isInChain())
                entry.unit->leaveChain();
}

bool ProcessList::runAudio(int32_t frames) noexcept
{
    bool ok = true;
    for (const Entry& entry : m_audio) {
        AudioPassRecord& pass = entry.binding->audioPassRecord();
        pass.enter();
        try {
            entry.process(entry.effect, frames, entry.record);
        } catch (...) {
            ok = false;
        }
        // Also after an error: a waiter on the unit must see it left.
        pass.leave();
    }
    return ok;
}

bool ProcessList::runControl() noexcept
{
    bool ok = true;
    for (const Entry& entry : m_control) {
        AudioPassRecord& pass = entry.binding->audioPassRecord();
        bool entered = false;
        try {
            if (entry.unit->isSwitchedOff())
                continue;
            pass.enter();
            entered = true;
            entry.control(entry.effect);
        } catch (...) {
            ok = false;
        }
        if (entered)
            pass.leave();
    }
    return ok;
}

} // namespace OVN::VLTR::AUDIO

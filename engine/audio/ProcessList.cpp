#include "engine/audio/ProcessList.h"

#include "engine/comp/AudioConnectionMap.h"
#include "engine/comp/Component.h"
#include "engine/dsp/EffectBase.h"
#include "engine/time/TimeInfoBroadcaster.h"

#include <algorithm>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::AudioConnectionMap;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ControlFunction;
using OVN::VLTR::COMP::ProcessFunction;
using OVN::VLTR::COMP::SignalRecord;

std::unique_ptr<ProcessList> ProcessList::build(const std::vector<Component*>& units, const SignalRecord* mainRecord)
{
    auto list = std::make_unique<ProcessList>();
    AudioConnectionMap map;
    for (Component* unit : units)
        if (unit->hasAudio())
            unit->audio()->requestBuffers(map);
    map.setCurrentRecord(mainRecord);
    for (Component* unit : units) {
        ComponentAudioBase* binding = unit->audio();
        if (binding == nullptr)
            continue;
        void* effect = binding->effect();
        const SignalRecord* record = binding->connectBuffers(map.currentRecord());
        if (binding->processFunction() != nullptr)
            binding->addProcessEntry(*list, effect, record);
        if (binding->controlFunction() != nullptr)
            binding->addControlEntry(*list, effect);
    }
    list->m_buffers = map.takeBuffers();
    return list;
}

void ProcessList::addProcessEntry(Component* unit, ComponentAudioBase* binding, ProcessFunction process,
                                  ControlFunction control, void* effect, const SignalRecord* record)
{
    Entry entry{unit, binding, process, control, effect, {}};
    if (record != nullptr)
        entry.record = *record;
    m_process.push_back(std::move(entry));
}

void ProcessList::addControlEntry(Component* unit, ComponentAudioBase* binding, ProcessFunction process,
                                  ControlFunction control, void* effect)
{
    m_control.push_back(Entry{unit, binding, process, control, effect, {}});
}

std::vector<Component*> ProcessList::units() const
{
    std::vector<Component*> result;
    for (const std::vector<Entry>* entries : {&m_process, &m_control})
        for (const Entry& entry : *entries)
            if (std::find(result.begin(), result.end(), entry.unit) == result.end())
                result.push_back(entry.unit);
    return result;
}

void ProcessList::enterChain(OVN::VLTR::TimeInfoBroadcaster* broadcaster)
{
    const std::vector<Component*> listed = units();
    if (broadcaster != nullptr)
        for (Component* unit : listed)
            unit->audio()->registerTimeInfo(*broadcaster);
    for (Component* unit : listed) {
        if (unit->isOutOfChain()) {
            unit->enterChain();
            unit->audio()->linkRackUnits();
        }
    }
}

void ProcessList::drop(OVN::VLTR::TimeInfoBroadcaster* broadcaster)
{
    for (Component* unit : units()) {
        if (unit->isInChain())
            unit->leaveChain();
        // removeListener takes every entry of the listener at once.
        if (broadcaster != nullptr)
            if (OVN::DSP::EffectBase* effect = unit->audio()->effectBase())
                broadcaster->removeListener(effect);
    }
}

void ProcessList::runAudio(int32_t frames) noexcept
{
    for (const Entry& entry : m_process) {
        OVN::VLTR::COMP::AudioPassRecord& pass = entry.binding->audioPassRecord();
        pass.enter();
        entry.process(entry.effect, frames, entry.record);
        pass.leave();
    }
}

void ProcessList::runControl() noexcept
{
    for (const Entry& entry : m_control) {
        if (entry.unit->isSwitchedOff())
            continue;
        OVN::VLTR::COMP::AudioPassRecord& pass = entry.binding->audioPassRecord();
        pass.enter();
        entry.control(entry.effect);
        pass.leave();
    }
}

} // namespace OVN::VLTR::AUDIO

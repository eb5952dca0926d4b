#include "engine/inout/AudioInComponentAU.h"

#include "engine/comp/Component.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/inout/RemotePanelState.h"

namespace OVN::VLTR::COMP {

RemotePanelState* AudioInComponentAU::findRemotePanel() const
{
    if (m_database == nullptr)
        return nullptr;
    OVN::VLTR::DB::SoundDatabase* sound = m_database->soundDatabase();
    if (sound == nullptr)
        return nullptr;
    for (Component* unit = sound->rack().first(); unit != nullptr; unit = unit->next()) {
        if (unit->typeId() != kRemotePanelTypeId || !unit->hasAudio())
            continue;
        ComponentAudioBase* binding = unit->audio();
        if (auto* state = dynamic_cast<RemotePanelState*>(binding))
            return state;
        return dynamic_cast<RemotePanelState*>(binding->effectBase());
    }
    return nullptr;
}

void AudioInComponentAU::attach()
{
    m_effect.setRemotePanel(findRemotePanel());
    adopt(static_cast<OVN::VLTR::DB::DatabaseOwner*>(&m_effect));
}

void AudioInComponentAU::linkRackUnits()
{
    if (RemotePanelState* panel = findRemotePanel())
        m_effect.setRemotePanel(panel);
}

void AudioInComponentAU::process(void* effect, int32_t frames, const SignalRecord& record)
{
    auto* data = static_cast<AudioInAudioData*>(effect);
    if (record.buffers.size() < 2 || !data->isRunning())
        return;
    data->process(record.buffers[0], record.buffers[1], frames);
}

void AudioInComponentAU::control(void* effect)
{
    static_cast<AudioInAudioData*>(effect)->control();
}

} // namespace OVN::VLTR::COMP

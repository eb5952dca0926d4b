#pragma once
// Audio binding of an amplifier whose channel model D runs in the stereo wrapper: the stereo
// binding plus the amplifier's side towards the cabinets, which hands a cabinet's speaker
// load to both channel models. Threads: those of ComponentAudioStereo; setCabinetResponse
// runs on the thread of the cabinet operation or the process-list rebuild.

#include "components/amps/ComponentAudioAmpBase.h"
#include "engine/comp/ComponentAudioStereo.h"

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudioAmpStereo : public ComponentAudioStereo<D>, public ComponentAudioAmpBase {
public:
    // Amplifiers take the response of a following cabinet.
    int32_t stageKind() const override { return 1; }

    void setCabinetResponse(int32_t kind, const OVN::DSP::SpeakerLoadRecord* record) override
    {
        this->dsp().left().setSpeakerLoad(kind, record);
        this->dsp().right().setSpeakerLoad(kind, record);
    }

    // Taken into a new process list: the signal flow may have changed.
    void linkRackUnits() override { signalFlowChanged(); }
};

} // namespace OVN::VLTR::COMP

#pragma once
// The audio binding of the audio input unit: embeds the rack's input stage, hands the
// process lists its process and control functions (in place on the signal-flow pair) and
// keeps the stage linked to the rack's remote panel. It creates no parameters: the
// input/output unit owns them and forwards them to the stage. User-interface thread, except
// the process and control functions (audio thread).

#include "engine/comp/ComponentAudio.h"
#include "engine/inout/AudioInAudioData.h"

namespace OVN::VLTR::COMP {

class AudioInComponentAU : public ComponentAudio<AudioInAudioData> {
public:
    // Type id of the remote panel unit whose state the stage reads.
    static constexpr int32_t kRemotePanelTypeId = 6000;

    // Links the stage to the rack's remote panel and gives it the root link.
    void attach() override;
    void linkRackUnits() override;
    ProcessFunction processFunction() override { return &process; }
    ControlFunction controlFunction() override { return &control; }

    AudioInAudioData& data() { return m_effect; }

    static void process(void* effect, int32_t frames, const SignalRecord& record);
    static void control(void* effect);

private:
    // The remote panel state of the rack reached through the root database; null when the
    // rack holds no remote panel unit.
    RemotePanelState* findRemotePanel() const;
};

} // namespace OVN::VLTR::COMP

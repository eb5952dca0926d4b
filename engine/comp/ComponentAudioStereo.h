#pragma once
// Audio binding of a unit whose DSP is a one-channel class D run in the stereo wrapper: the
// "Stereo" switch with its adaptor, the rack buffers the wrapper needs (the unit's pair plus
// two work channels) and the process and control functions that run the wrapper. Parameters,
// routing and buffers are made on the user-interface thread; the process and control
// functions run on the audio thread, one internal block after the other.

#include "engine/comp/AudioConnectionMap.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "engine/parameters/Parameter.h"

#include <cstdint>

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudioStereo : public ComponentAudio<OVN::DSP::EffectBaseStereo<D>> {
public:
    using Wrapper = OVN::DSP::EffectBaseStereo<D>;

    // The work port 0 holds two channels of its own; port 1 lists the four channels the
    // wrapper processes: the unit's left and right signal, then port 0's two channels.
    static constexpr int32_t kWorkPort = 0;
    static constexpr int32_t kProcessPort = 1;

    ProcessFunction processFunction() override { return &processStereo; }
    ControlFunction controlFunction() override { return &controlStereo; }
    bool isStereoSwitchable() const override { return true; }

    int32_t requestBuffers(AudioConnectionMap& map) override
    {
        m_workPort = map.requestBuffer(this, kWorkPort, 2, true);
        m_processPort = map.requestBuffer(this, kProcessPort, 4, false);
        return 2;
    }
    const SignalRecord* connectBuffers(const SignalRecord* record) override
    {
        SignalRecord* work = m_workPort;
        SignalRecord* process = m_processPort;
        // The map that holds the ports lives only for the build.
        m_workPort = m_processPort = nullptr;
        if (record == nullptr || record->buffers.size() < 2 || work == nullptr || process == nullptr)
            return record;
        process->buffers = {record->buffers[0], record->buffers[1], work->buffers[0], work->buffers[1]};
        return process;
    }

    ComponentStereoAdaptor& stereoAdaptor() { return m_stereoAdaptor; }

protected:
    // "Stereo": stored, shown as "On"/"Off", a two-state switch that takes no host slot and
    // is never modulated.
    Parameter<bool>* addStereoParameter()
    {
        Parameter<bool>* stereo =
            this->addBoolParameter(&m_stereoAdaptor, "Stereo", "CASSt", &ComponentAudioBase::boolDisplayText, true, false);
        stereo->clearFlags(ParameterBase::binary | ParameterBase::automatable | ParameterBase::modulatable);
        stereo->addFlags(ParameterBase::binary);
        return stereo;
    }

    ComponentStereoAdaptor m_stereoAdaptor;

private:
    // A record without the four channels (the build had no signal for the unit) leaves the
    // signal as it is.
    static void processStereo(void* effect, int32_t frames, const SignalRecord& record)
    {
        if (record.buffers.size() < 4)
            return;
        static_cast<Wrapper*>(effect)->processStereo(frames, record.buffers.data());
    }
    static void controlStereo(void* effect) { static_cast<Wrapper*>(effect)->control(); }

    SignalRecord* m_workPort = nullptr;
    SignalRecord* m_processPort = nullptr;
};

} // namespace OVN::VLTR::COMP

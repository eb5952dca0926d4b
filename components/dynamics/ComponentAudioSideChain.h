#pragma once
// Audio binding of an effect that can take an external side-chain signal: the embedded
// effect D processes a record of four channels (main left, main right, side-chain left,
// side-chain right). The side-chain pair is the rack's side-chain input when the process
// list offers one, else two silent channels of the binding's own. Buffers and routing are
// made on the user-interface thread while the process list is built.

#include "engine/comp/AudioConnectionMap.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/comp/SignalRecord.h"

#include <cstdint>

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudioSideChain : public ComponentAudio<D> {
public:
    // Port 0: two silent channels that stand in for a missing side-chain input; port 1: the
    // four channels the effect processes.
    static constexpr int32_t kSilencePort = 0;
    static constexpr int32_t kProcessPort = 1;

    ProcessFunction processFunction() override { return &processSideChain; }
    ControlFunction controlFunction() override { return &controlSideChain; }

    int32_t requestBuffers(AudioConnectionMap& map) override
    {
        m_sideChain = map.sideChainRecord();
        m_silencePort = map.requestBuffer(this, kSilencePort, 2, true);
        m_processPort = map.requestBuffer(this, kProcessPort, 4, false);
        return 2;
    }
    const SignalRecord* connectBuffers(const SignalRecord* record) override
    {
        SignalRecord* silence = m_silencePort;
        SignalRecord* process = m_processPort;
        const SignalRecord* sideChain = m_sideChain;
        // The map that holds the ports lives only for the build.
        m_silencePort = m_processPort = nullptr;
        m_sideChain = nullptr;
        if (record == nullptr || record->buffers.size() < 2 || silence == nullptr || process == nullptr)
            return record;
        const SignalRecord& side = (sideChain != nullptr && sideChain->buffers.size() >= 2) ? *sideChain : *silence;
        process->buffers = {record->buffers[0], record->buffers[1], side.buffers[0], side.buffers[1]};
        return process;
    }

private:
    static void processSideChain(void* effect, int32_t frames, const SignalRecord& record)
    {
        auto* dsp = static_cast<D*>(effect);
        if (!dsp->isRunning() || record.buffers.size() < 2)
            return;
        float* channels[4] = {record.buffers[0], record.buffers[1], nullptr, nullptr};
        if (record.buffers.size() >= 4) {
            channels[2] = record.buffers[2];
            channels[3] = record.buffers[3];
        }
        dsp->process(frames, channels);
    }
    static void controlSideChain(void* effect) { static_cast<D*>(effect)->control(); }

    SignalRecord* m_silencePort = nullptr;
    SignalRecord* m_processPort = nullptr;
    const SignalRecord* m_sideChain = nullptr;
};

} // namespace OVN::VLTR::COMP

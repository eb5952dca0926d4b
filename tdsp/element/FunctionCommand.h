#pragma once
// A command made of two callables: the audio function runs at every block and keeps the command
// active; the control function answers whether the work is finished, and the command goes round
// again until it is. Holds a shared command state and a reference of its owner until deleted.

#include "tdsp/element/DSPCommand.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace HvxDSPBase {

template <typename AudioFunction, typename ControlFunction>
class FunctionCommand : public DSP::DSPCommand {
public:
    // Cancelling takes effect only with cancel policy 1.
    static constexpr std::uint32_t kCancellable = 1;

    FunctionCommand(AudioFunction audio, ControlFunction control, std::shared_ptr<void> state,
                    std::shared_ptr<void> owner, std::uint32_t cancelPolicy)
        : m_audio(std::move(audio))
        , m_control(std::move(control))
        , m_state(std::move(state))
        , m_owner(std::move(owner))
        , m_cancelPolicy(cancelPolicy)
    {
    }

    bool ExecuteOnAudioThread() override
    {
        m_audio();
        return true;
    }

    bool ExecuteOnControlThread() override { return !m_control(); }

    void Cancel() override
    {
        if (m_cancelPolicy == kCancellable)
            DSP::DSPCommand::Cancel();
    }

private:
    AudioFunction m_audio;
    ControlFunction m_control;
    std::shared_ptr<void> m_state;
    std::shared_ptr<void> m_owner;
    std::uint32_t m_cancelPolicy;
};

} // namespace HvxDSPBase

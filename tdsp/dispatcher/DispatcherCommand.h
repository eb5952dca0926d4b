#pragma once
// Carries one controller-side parameter change to the audio side: run there, it sets the value
// in the parameter's dispatch slot and takes itself off the slot's pending count. Posted on the
// control side, run on the audio side, retired on the control side.

#include "tdsp/element/DSPCommand.h"
#include "tdsp/element/ParamValueSource.h"

namespace DSP {

template <typename T>
class DispatchInfo;

template <typename T>
class DispatcherCommand : public DSPCommand {
public:
    DispatcherCommand(DispatchInfo<T>& slot, T value, ParamValueSource source)
        : m_slot(slot)
        , m_value(value)
        , m_source(source)
    {
    }

    bool ExecuteOnAudioThread() override
    {
        // Off the pending count also when a listener throws, so the slot does not stay blocked.
        struct Done {
            DispatchInfo<T>& slot;
            ~Done() { slot.commandExecuted(); }
        } done{m_slot};
        m_slot.setValue(ElementThreadID::Audio, m_value, m_source);
        return false;
    }

private:
    DispatchInfo<T>& m_slot;
    T m_value;
    ParamValueSource m_source;
};

} // namespace DSP

#pragma once
// Work that the control side sends to the audio side of an element: the audio half runs at the
// start of the next block, the control half when the command comes back; the command goes round
// again while both halves want to stay active. Owned by the element's mailbox from posting until
// it is retired.

#include <atomic>

namespace DSP {

class DSPCommand {
public:
    DSPCommand() = default;
    DSPCommand(const DSPCommand&) = delete;
    DSPCommand& operator=(const DSPCommand&) = delete;

    // Audio side; answers whether the command stays active.
    virtual bool ExecuteOnAudioThread() = 0;
    // Control side; answers whether the command stays active.
    virtual bool ExecuteOnControlThread() { return false; }
    virtual bool IsActive() { return m_active.load(std::memory_order_acquire); }
    // Control side: the command is retired at the next service without its control half.
    virtual void Cancel() { m_cancelled.store(true, std::memory_order_release); }
    virtual ~DSPCommand() = default;

    // Either side may say its half is finished.
    void Deactivate() { m_active.exchange(false, std::memory_order_acq_rel); }
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_cancelled{false};
};

} // namespace DSP

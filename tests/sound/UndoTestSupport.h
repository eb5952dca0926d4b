#pragma once
// Small commands, a subscriber and helpers shared by the undo buffer tests.

#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoCommand.h"
#include "sound/undo/UndoSubscriber.h"
#include "sound/undo/UndoTransactionScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace undotest {

// What happened to the commands of a test, in order, from whichever thread.
class Journal {
public:
    void add(std::string event)
    {
        std::lock_guard guard(m_mutex);
        m_events.push_back(std::move(event));
    }
    void addDestroyed(const std::string& label)
    {
        std::lock_guard guard(m_mutex);
        m_events.push_back("destroy " + label);
        m_destroyThreads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> events()
    {
        std::lock_guard guard(m_mutex);
        return m_events;
    }
    std::vector<std::thread::id> destroyThreads()
    {
        std::lock_guard guard(m_mutex);
        return m_destroyThreads;
    }
    void reset()
    {
        std::lock_guard guard(m_mutex);
        m_events.clear();
        m_destroyThreads.clear();
    }
    bool contains(const std::string& event)
    {
        std::lock_guard guard(m_mutex);
        for (const std::string& e : m_events)
            if (e == event)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::thread::id> m_destroyThreads;
};

// Commands alive right now, to catch commands that the buffer loses.
inline std::atomic<int> g_liveCommands{0};

// Sets an integer to a value; undo restores the value it found at its first execution.
class SetValue : public OVN::PM::UndoCommand {
public:
    static constexpr int kMergeKind = 7;

    SetValue(int* target, int value, std::string label, Journal* journal = nullptr, bool mergeable = false)
        : UndoCommand(std::move(label)), m_target(target), m_value(value), m_journal(journal), m_mergeable(mergeable)
    {
        ++g_liveCommands;
    }
    ~SetValue() override
    {
        if (m_journal != nullptr)
            m_journal->addDestroyed(label());
        --g_liveCommands;
    }

    bool execute(bool forward, int reason) override
    {
        if (onExecute)
            onExecute(forward, reason);
        if (reason == kFirstExecution)
            m_before = *m_target;
        *m_target = forward ? m_value : m_before;
        if (m_journal != nullptr)
            m_journal->add((forward ? "do " : "undo ") + label() + " " + std::to_string(reason));
        return forward ? !failForward : !failBackward;
    }
    bool prepare() override { return !failPrepare; }
    bool discard() override
    {
        if (m_journal != nullptr)
            m_journal->add("discard " + label());
        if (onDiscard)
            onDiscard();
        return true;
    }
    bool isMergeable() const override { return m_mergeable; }
    int mergeKind() const override { return kMergeKind; }
    bool canMergeWith(const UndoCommand& other) const override
    {
        const auto* change = dynamic_cast<const SetValue*>(&other);
        return change != nullptr && change->mergeKind() == mergeKind() && change->label() == label()
               && change->m_target == m_target;
    }
    int memorySize() const override { return memory; }

    std::function<void(bool forward, int reason)> onExecute;
    std::function<void()> onDiscard;
    bool failPrepare = false;
    bool failForward = false;
    bool failBackward = false;
    int memory = kDefaultMemorySize;

private:
    int* m_target;
    int m_value;
    int m_before = 0;
    Journal* m_journal;
    bool m_mergeable;
};

class Subscriber : public OVN::PM::UndoSubscriber {
public:
    explicit Subscriber(OVN::PM::UndoBuffer& buffer) : m_buffer(buffer) {}
    OVN::PM::UndoBuffer* undoBuffer() override { return &m_buffer; }

private:
    OVN::PM::UndoBuffer& m_buffer;
};

// One edit: a scope with one command that sets the value.
inline void edit(Subscriber& subscriber, const std::string& label, int* target, int value, Journal* journal = nullptr)
{
    OVN::PM::UndoTransactionScope scope(&subscriber, label);
    subscriber.executeCommand(std::make_unique<SetValue>(target, value, label, journal));
}

// Returns once the worker has run a whole trim pass that began after everything the caller did
// before: the first done after the stale signal is cleared may come from a pass already under
// way, the second cannot.
inline void settle(OVN::PM::UndoBuffer& buffer)
{
    auto& worker = buffer.worker();
    worker.doneEvent().tryWait();
    for (int i = 0; i < 2; ++i) {
        worker.wake();
        ASSERT_TRUE(worker.doneEvent().waitFor(std::chrono::seconds(10))) << "the undo worker did not answer";
    }
}

// The labels of the undo list, most recent first, found by undoing everything and redoing it.
inline std::vector<std::string> undoLabels(OVN::PM::UndoBuffer& buffer)
{
    std::vector<std::string> labels;
    buffer.lock();
    while (buffer.canUndo()) {
        labels.push_back(buffer.undoLabel());
        if (!buffer.undo())
            break;
    }
    while (buffer.canRedo())
        if (!buffer.redo())
            break;
    buffer.unlock();
    return labels;
}

} // namespace undotest

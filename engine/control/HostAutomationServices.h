#pragma once
// What the host-automation database needs of its instrument and root database beyond the
// database tree: the instrument's readiness, its event dispatch and host notifications, the
// plug-in interface's touch / report / release of a host slot, the rack's reading flag and
// the three recorded thread ids. The instrument implements it and installs it with
// HostAutomationDatabase::setServices; tests install fakes.
//
// Threads: isInitialized, the report operations and the thread ids are called from any
// thread (editor, audio, event, host main) and must neither block nor allocate; the others
// on the editor thread or the host's main thread.

#include <cstdint>
#include <thread>

namespace OVN::VLTR::DB {

class HostAutomationServices {
public:
    virtual ~HostAutomationServices() = default;

    // The instrument exists and its initialisation has completed.
    virtual bool isInitialized() const = 0;
    // The host's parameter list changed (first -1 and count -1: all of it).
    virtual void notifyHostParametersChanged(int32_t first, int32_t count) = 0;
    // Dispatches an automation event (slot, normalised value) at once on the calling thread;
    // the dispatch records that thread as the event thread.
    virtual void dispatchAutomationEvent(int32_t slot, float value) = 0;

    // The plug-in interface's operations on one host slot, with the caller's thread kind.
    virtual void touchParameter(int32_t slot, int32_t threadKind) = 0;
    virtual void reportParameterValue(int32_t slot, float value, int32_t threadKind) = 0;
    virtual void releaseParameter(int32_t slot, int32_t threadKind) = 0;

    // True while the rack is being read or pasted.
    virtual bool isRackReading() const = 0;

    // The recorded thread ids (a default id when none was recorded yet).
    virtual std::thread::id editorThreadId() const = 0;
    virtual std::thread::id audioThreadId() const = 0;
    virtual std::thread::id eventThreadId() const = 0;
};

} // namespace OVN::VLTR::DB

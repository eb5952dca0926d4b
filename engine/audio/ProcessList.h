#pragma once
// The compiled form of one rack chain: per unit with a process function an audio entry
// (called for every internal block with the unit's own buffer list) and per unit with a
// control-rate function a control entry (called at the end of every internal block), and the
// channel buffers the chain's routing units asked for. Built, emptied and inspected on the
// editor thread; run on the audio thread, where it allocates nothing, takes no lock and marks
// every call in the unit's audio pass record so that the background worker can wait until
// the audio thread has left the unit.

#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace OVN::VLTR {
class TimeInfoBroadcaster;
}

namespace OVN::VLTR::AUDIO {

class ProcessList {
public:
    struct Entry {
        OVN::VLTR::COMP::Component* unit = nullptr;
        OVN::VLTR::COMP::ComponentAudioBase* binding = nullptr;
        OVN::VLTR::COMP::ProcessFunction process = nullptr;
        OVN::VLTR::COMP::ControlFunction control = nullptr;
        void* effect = nullptr;
        // Audio entries: a copy of the buffer list the binding was given at build time;
        // control entries: empty.
        OVN::VLTR::COMP::SignalRecord record;
    };

    ProcessList() = default;
    ProcessList(const ProcessList&) = delete;
    ProcessList& operator=(const ProcessList&) = delete;

    // Rebuilds the list from the units in walk order (units without binding are left out):
    // the bindings first request their buffers, then each is given the current buffer list
    // (mainBus to begin with) and appends its entries. Every unit that got an entry is
    // registered with the broadcaster (when there is one), and a unit not yet marked as
    // running is marked and told that it is in a built list. An allocation failure throws;
    // the list is then partly built and must not run. sideChainBus: the rack's side-chain
    // input pair, offered to the units that read a side-chain (none when null).
    void build(const std::vector<OVN::VLTR::COMP::Component*>& walk, OVN::VLTR::TimeInfoBroadcaster* broadcaster,
               const OVN::VLTR::COMP::SignalRecord& mainBus,
               const OVN::VLTR::COMP::SignalRecord* sideChainBus = nullptr);

    // Entries, appended by the bindings while the list is built.
    void addProcessEntry(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::ComponentAudioBase* binding,
                         OVN::VLTR::COMP::ProcessFunction process, OVN::VLTR::COMP::ControlFunction control,
                         void* effect, const OVN::VLTR::COMP::SignalRecord* record);
    void addControlEntry(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::ComponentAudioBase* binding,
                         OVN::VLTR::COMP::ProcessFunction process, OVN::VLTR::COMP::ControlFunction control,
                         void* effect);

    // Empties both entry sequences; the buffers stay until the next build.
    void clear();
    // Inserts, respectively erases, the unit of every entry.
    void collectComponents(std::set<OVN::VLTR::COMP::Component*>& units) const;
    void eraseComponents(std::set<OVN::VLTR::COMP::Component*>& units) const;
    // Removes every distinct effect of the entries from the broadcaster, once each.
    void unregisterTimeInfo(OVN::VLTR::TimeInfoBroadcaster& broadcaster) const;
    // Clears the running mark of every unit of the entries that has it.
    void clearAudioStartedMarks() const;

    // Audio thread. Every audio entry, whatever the unit's switch state. A unit whose
    // function throws is left as if it had returned (its pass mark is cleared); the others
    // still run. False when a unit threw.
    bool runAudio(int32_t frames) noexcept;
    // Audio thread, at the end of each internal block; switched-off units are left out.
    // Errors as runAudio.
    bool runControl() noexcept;

    bool empty() const { return m_audio.empty() && m_control.empty(); }
    const std::vector<Entry>& audioEntries() const { return m_audio; }
    const std::vector<Entry>& controlEntries() const { return m_control; }

private:
    std::vector<Entry> m_audio;
    std::vector<Entry> m_control;
    // Channel buffers the routing units requested at the last build.
    std::vector<std::unique_ptr<float[]>> m_buffers;
};

} // namespace OVN::VLTR::AUDIO

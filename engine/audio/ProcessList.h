#pragma once
// One run order of the rack's units: per unit its process function (called per span) and
// its control function (called at the end of each internal block), its effect and its
// buffers. Built on the user-interface thread from the units in rack order, then handed to
// the audio rack, whose audio thread runs it. Running it allocates nothing, takes no lock
// and marks every call in the unit's audio pass record, so that a worker can wait until the
// audio thread has left the unit.

#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/SignalRecord.h"

#include <cstdint>
#include <memory>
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
        // A copy of the unit's buffer list and the two further words.
        OVN::VLTR::COMP::SignalRecord record;
    };

    ProcessList() = default;
    ProcessList(const ProcessList&) = delete;
    ProcessList& operator=(const ProcessList&) = delete;

    // Builds the list of the units, in their order (units without binding are left out):
    // the bindings request their buffers, then every unit with a process or control function
    // gets its entries. mainRecord holds the buffers the first unit processes.
    static std::unique_ptr<ProcessList> build(const std::vector<OVN::VLTR::COMP::Component*>& units,
                                              const OVN::VLTR::COMP::SignalRecord* mainRecord);

    // Entries, appended while the list is built.
    void addProcessEntry(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::ComponentAudioBase* binding,
                         OVN::VLTR::COMP::ProcessFunction process, OVN::VLTR::COMP::ControlFunction control,
                         void* effect, const OVN::VLTR::COMP::SignalRecord* record);
    void addControlEntry(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::ComponentAudioBase* binding,
                         OVN::VLTR::COMP::ProcessFunction process, OVN::VLTR::COMP::ControlFunction control,
                         void* effect);

    // Once the list runs: every unit with a function is registered for time information
    // (when a broadcaster is given), and every unit of the list that is out of the chain
    // enters it and links its rack peers.
    void enterChain(OVN::VLTR::TimeInfoBroadcaster* broadcaster);
    // Once the list no longer runs: every unit in the chain leaves it, and every effect is
    // removed from the broadcaster once.
    void drop(OVN::VLTR::TimeInfoBroadcaster* broadcaster);

    // Audio thread. Every process entry, whatever the unit's switch state.
    void runAudio(int32_t frames) noexcept;
    // Audio thread, at the end of each internal block. Units that are switched off are left out.
    void runControl() noexcept;

    const std::vector<Entry>& processEntries() const { return m_process; }
    const std::vector<Entry>& controlEntries() const { return m_control; }

private:
    // The units in list order, each once.
    std::vector<OVN::VLTR::COMP::Component*> units() const;

    std::vector<Entry> m_process;
    std::vector<Entry> m_control;
    // Channel buffers that bindings requested for this list.
    std::vector<std::unique_ptr<float[]>> m_buffers;
};

} // namespace OVN::VLTR::AUDIO

#pragma once
// The buffers of one process-list build: units with routing register their ports here
// (requestBuffers), and the builder hands every unit the current signal record, which
// routing units read and replace (connectBuffers). Lives on the user-interface thread for
// the duration of a build; the buffers it allocates are handed to the process list.

#include "engine/comp/SignalRecord.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace OVN::VLTR::COMP {

class ComponentAudioBase;

class AudioConnectionMap {
public:
    AudioConnectionMap() = default;
    AudioConnectionMap(const AudioConnectionMap&) = delete;
    AudioConnectionMap& operator=(const AudioConnectionMap&) = delete;

    // Registers a port of the binding with channelCount channel references, backed by new
    // zeroed channel buffers when allocate is set (null references otherwise). Registering
    // a port again replaces its record.
    SignalRecord* requestBuffer(const ComponentAudioBase* binding, int32_t port, int32_t channelCount, bool allocate);
    // The record registered for the port; null when there is none.
    SignalRecord* findBuffer(const ComponentAudioBase* binding, int32_t port);

    // The buffers the next unit processes.
    const SignalRecord* currentRecord() const { return m_current; }
    void setCurrentRecord(const SignalRecord* record) { m_current = record; }
    // The rack's side-chain input pair, which side-chain units read; null when there is none.
    const SignalRecord* sideChainRecord() const { return m_sideChain; }
    void setSideChainRecord(const SignalRecord* record) { m_sideChain = record; }

    // The channel buffers allocated so far; whoever runs the lists keeps them alive.
    std::vector<std::unique_ptr<float[]>> takeBuffers() { return std::move(m_buffers); }

private:
    std::map<std::pair<const ComponentAudioBase*, int32_t>, SignalRecord> m_ports;
    std::vector<std::unique_ptr<float[]>> m_buffers;
    const SignalRecord* m_current = nullptr;
    const SignalRecord* m_sideChain = nullptr;
};

} // namespace OVN::VLTR::COMP

#pragma once
// Names one connection of a signal. Copied freely; dropping it leaves the connection in place.
// Used on the signal's thread.

#include "tdsp/element/signals/SignalInternalsInterface.h"

#include <cstdint>
#include <memory>

class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<hvx_signal_detail::SignalInternalsInterface> internals, std::uint64_t key)
        : m_internals(std::move(internals))
        , m_key(key)
    {
    }

    std::uint64_t key() const { return m_key; }

    // True while the signal and this connection's record exist.
    bool isConnected() const
    {
        auto internals = m_internals.lock();
        return internals && internals->findSlot(m_key) != nullptr;
    }

    // Blocks or unblocks the connection; emissions requested earlier keep the state they took.
    void setBlocked(bool blocked) const
    {
        if (auto internals = m_internals.lock())
            if (hvx_signal_detail::SlotRecordBase* record = internals->findSlot(m_key))
                record->blocked = blocked;
    }

private:
    std::weak_ptr<hvx_signal_detail::SignalInternalsInterface> m_internals;
    std::uint64_t m_key = 0;
};

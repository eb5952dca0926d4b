#pragma once
// The state of one signal: its connection records and, while it emits, the emissions queued
// behind the running one. Shared by the Signal and every Connectable that refers to it, and kept
// alive by a running emission. Takes no locks: one signal is used from one thread at a time;
// only the receivers' tokens may be released elsewhere.

#include "tdsp/element/signals/SignalInternalsInterface.h"
#include "tdsp/element/signals/SlotRecordBase.h"
#include "tdsp/element/signals/TrackableInternals.h"

#include <boost/container/small_vector.hpp>
#include <boost/function.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace hvx_signal_detail {

template <typename... Args>
class SignalInternals : public SignalInternalsInterface,
                        public std::enable_shared_from_this<SignalInternals<Args...>> {
public:
    using Callable = boost::function<void(Args...)>;
    using BlockedKeys = boost::container::small_vector<std::uint64_t, 10>;

    // The callable lives on the heap of its own so that a record moved while its callable runs
    // (a slot connecting more slots grows the array) leaves the running callable in place.
    struct SlotRecord : SlotRecordBase {
        std::unique_ptr<Callable> callable;
    };

    SignalInternals() = default;
    SignalInternals(const SignalInternals&) = delete;
    SignalInternals& operator=(const SignalInternals&) = delete;

    // Receiver token of connections that forward into this signal; it shares the internals'
    // own count, so such a connection expires with the internals.
    TrackableInternals embeddedToken;

    std::uint64_t connect(std::weak_ptr<TrackableInternals> receiver, Callable callable)
    {
        if (!m_pending && m_records.size() + 1 >= m_records.capacity())
            removeDeadSlots();
        SlotRecord record;
        record.key = m_nextKey;
        if (m_nextKey != std::numeric_limits<std::uint64_t>::max())
            ++m_nextKey;
        else
            record.key = 0;
        record.receiver = std::move(receiver);
        record.callable = std::make_unique<Callable>(std::move(callable));
        const std::uint64_t key = record.key;
        m_records.push_back(std::move(record));
        return key;
    }

    template <typename... Ts>
    void emit(Ts&&... args)
    {
        if (m_pending) {
            m_pending->push_back(PendingEmit{Stored(std::forward<Ts>(args)...), blockedKeys()});
            return;
        }
        // Keeps the internals alive to the end of the emission even when a slot destroys the
        // signal; throws std::bad_weak_ptr when nobody owns them any more.
        std::shared_ptr<SignalInternals> self(this->weak_from_this());
        m_pending.emplace();
        try {
            callSlots(blockedKeys(), args...);
            while (!m_pending->empty()) {
                PendingEmit next = std::move(m_pending->front());
                m_pending->pop_front();
                std::apply([&](auto&... stored) { callSlots(next.blocked, stored...); }, next.arguments);
            }
        } catch (...) {
            m_pending.reset();
            throw;
        }
        m_pending.reset();
    }

    bool isEmitting() const { return m_pending.has_value(); }
    std::size_t recordCount() const { return m_records.size(); }
    std::uint64_t nextKey() const { return m_nextKey; }
    void setNextKey(std::uint64_t key) { m_nextKey = key; }

    SlotRecordBase* findSlot(std::uint64_t key) override
    {
        for (SlotRecord& record : m_records)
            if (record.key == key)
                return &record;
        return nullptr;
    }

    const SlotRecordBase* findSlot(std::uint64_t key) const override
    {
        for (const SlotRecord& record : m_records)
            if (record.key == key)
                return &record;
        return nullptr;
    }

private:
    using Stored = std::tuple<std::decay_t<Args>...>;

    struct PendingEmit {
        Stored arguments;
        BlockedKeys blocked;
    };

    BlockedKeys blockedKeys() const
    {
        BlockedKeys keys;
        for (const SlotRecord& record : m_records)
            if (record.blocked)
                keys.push_back(record.key);
        return keys;
    }

    template <typename... Ts>
    void callSlots(const BlockedKeys& blocked, Ts&... args)
    {
        removeDeadSlots();
        const std::size_t count = m_records.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Looked up afresh: a slot may connect more slots and move the array.
            std::shared_ptr<TrackableInternals> receiver = m_records[i].receiver.lock();
            if (!receiver)
                continue;
            const std::uint64_t key = m_records[i].key;
            if (!blocked.empty() && std::find(blocked.begin(), blocked.end(), key) != blocked.end())
                continue;
            Callable& callable = *m_records[i].callable;
            callable(args...);
        }
    }

    void removeDeadSlots()
    {
        auto alive = std::remove_if(m_records.begin(), m_records.end(),
                                    [](const SlotRecord& record) { return record.receiver.expired(); });
        m_records.erase(alive, m_records.end());
    }

    std::optional<std::list<PendingEmit>> m_pending;
    boost::container::small_vector<SlotRecord, 1> m_records;
    std::uint64_t m_nextKey = 0;
};

} // namespace hvx_signal_detail

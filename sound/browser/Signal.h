#pragma once
// A notification with subscribers: callables kept under subscriber keys and called in key
// order (several callables under one key in the order they were connected). Connect,
// disconnect and emit may run on any thread; each takes the signal's own recursive mutex, and
// emit holds it while the callables run, so a callable may connect or disconnect on the
// same signal (the change takes effect from the next emit).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace OVN::VLTR {

namespace detail {
// Raises the error of calling an empty function object (boost::bad_function_call).
[[noreturn]] void throwEmptySlot();
} // namespace detail

template <class... Args>
class Signal {
public:
    using Key = uintptr_t;
    using Slot = std::function<void(Args...)>;

    static Key keyOf(const void* subscriber) { return reinterpret_cast<Key>(subscriber); }

    void connect(Key key, Slot slot)
    {
        std::lock_guard lock(m_mutex);
        m_slots.emplace(key, std::move(slot));
    }
    void connect(const void* subscriber, Slot slot) { connect(keyOf(subscriber), std::move(slot)); }
    // Removes every callable of the key.
    void disconnect(Key key)
    {
        std::lock_guard lock(m_mutex);
        m_slots.erase(key);
    }
    void disconnect(const void* subscriber) { disconnect(keyOf(subscriber)); }
    void disconnectAll()
    {
        std::lock_guard lock(m_mutex);
        m_slots.clear();
    }
    size_t slotCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_slots.size();
    }

    // Calls every callable in key order. An empty callable raises boost::bad_function_call;
    // the callables after it are not called.
    void emit(Args... args)
    {
        std::lock_guard lock(m_mutex);
        // A copy, so that callables that change the subscriptions do not pull the ground from
        // under this loop.
        const std::multimap<Key, Slot> slots = m_slots;
        for (const auto& entry : slots) {
            if (!entry.second)
                detail::throwEmptySlot();
            entry.second(args...);
        }
    }

private:
    mutable std::recursive_mutex m_mutex;
    std::multimap<Key, Slot> m_slots;
};

} // namespace OVN::VLTR

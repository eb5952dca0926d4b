#pragma once
// Announces an event, with arguments, to every callable connected to it; receivers are tracked
// by their lifetime tokens, never owned. An emission that arrives while the signal is emitting
// is queued with a copy of its arguments and runs after the current pass. Takes no locks: one
// signal is used from one thread at a time.

#include "tdsp/element/signals/Connectable.h"

#include <memory>

template <typename... Args>
class Signal : public Connectable<Args...> {
public:
    Signal() : Connectable<Args...>(std::make_shared<typename Connectable<Args...>::Internals>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    // Only lets go of the state: a running emission keeps it until it ends.
    ~Signal() = default;

    template <typename... Ts>
    void emit(Ts&&... args) const
    {
        // Through a raw pointer: the state keeps itself alive for the emission, also when a
        // slot destroys this Signal.
        auto* internals = this->m_internals.get();
        internals->emit(std::forward<Ts>(args)...);
    }
};

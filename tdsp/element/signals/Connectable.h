#pragma once
// A reference to a signal's state that offers the connection operations. Used on the signal's
// thread.

#include "tdsp/element/signals/Connection.h"
#include "tdsp/element/signals/SignalInternals.h"
#include "tdsp/element/signals/Trackable.h"

#include <memory>
#include <type_traits>

template <typename... Args>
class Connectable {
public:
    using Internals = hvx_signal_detail::SignalInternals<Args...>;
    using Callable = typename Internals::Callable;

    explicit Connectable(std::shared_ptr<Internals> internals) : m_internals(std::move(internals)) {}

    // Calls the callable for as long as the receiver lives.
    Connection Connect(const Trackable& receiver, Callable callable) const
    {
        std::weak_ptr<hvx_signal_detail::TrackableInternals> token = receiver.trackableInternals();
        return connectWith(std::move(token), std::move(callable));
    }

    // Forwards every emission of this one-argument signal into the target signal, for as long
    // as the target's state exists.
    template <typename T>
        requires(sizeof...(Args) == 1 && (std::is_same_v<std::decay_t<Args>, T> && ...))
    Connection Connect(const Connectable<const T&>& target) const
    {
        auto* targetInternals = target.internals().get();
        // The token shares the target state's count: the forwarding expires with it.
        std::shared_ptr<hvx_signal_detail::TrackableInternals> token(target.internals(),
                                                                     &targetInternals->embeddedToken);
        return connectWith(std::weak_ptr<hvx_signal_detail::TrackableInternals>(token),
                           [targetInternals](Args... value) { targetInternals->emit(value...); });
    }

    const std::shared_ptr<Internals>& internals() const { return m_internals; }

protected:
    Connection connectWith(std::weak_ptr<hvx_signal_detail::TrackableInternals> token, Callable callable) const
    {
        const std::uint64_t key = m_internals->connect(std::move(token), std::move(callable));
        return Connection(std::weak_ptr<hvx_signal_detail::SignalInternalsInterface>(m_internals), key);
    }

    std::shared_ptr<Internals> m_internals;
};

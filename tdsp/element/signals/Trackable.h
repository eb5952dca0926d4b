#pragma once
// Base of every signal receiver: owns the lifetime token that connections made for this
// receiver watch, so that connections end when the receiver dies and nobody has to disconnect.
// Created and destroyed on any thread, but not while an emission that can reach it runs on
// another thread.

#include "tdsp/element/signals/TrackableInternals.h"

#include <memory>

class Trackable {
public:
    Trackable() : m_internals(std::make_shared<hvx_signal_detail::TrackableInternals>()) {}
    // A copy is a new receiver with a token of its own; assignment keeps the token.
    Trackable(const Trackable&) : Trackable() {}
    Trackable& operator=(const Trackable&) { return *this; }
    ~Trackable() = default;

    const std::shared_ptr<hvx_signal_detail::TrackableInternals>& trackableInternals() const { return m_internals; }

private:
    std::shared_ptr<hvx_signal_detail::TrackableInternals> m_internals;
};

#pragma once
// Marks the calling thread while it runs inside a host's real-time audio callback, so that
// code shared with other threads can tell (for example to refuse blocking work). The mark is
// thread-local: setting it on one thread is never seen on another. Any thread.

namespace OVN::GP {

class RealtimeThreadMark {
public:
    static void enter() noexcept;
    static void leave() noexcept;
    // True between enter() and leave() on the calling thread.
    static bool isSet() noexcept;

    // Sets the mark for a scope and clears it when the scope ends.
    class Scope {
    public:
        Scope() noexcept { enter(); }
        ~Scope() { leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace OVN::GP

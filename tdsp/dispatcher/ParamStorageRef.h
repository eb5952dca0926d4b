#pragma once
// Where a parameter's audio-side value lives: a plain variable of the element (kind 0) or an
// atomic one (kind 1, a registry value cell or an atomic member). Storage that both sides touch
// is atomic; a plain one is touched by one side at a time.

#include <atomic>
#include <cstdint>

namespace DSP {

template <typename T>
class ParamStorageRef {
public:
    enum Kind : std::uint32_t { Plain = 0, Atomic = 1 };

    explicit ParamStorageRef(T* plain) : m_kind(Plain), m_plain(plain) {}
    explicit ParamStorageRef(std::atomic<T>* atomic) : m_kind(Atomic), m_atomic(atomic) {}

    Kind kind() const { return m_kind; }

    T load() const { return m_kind == Atomic ? m_atomic->load() : *m_plain; }
    // Stores the value and answers the one it replaced.
    T exchange(T value)
    {
        if (m_kind == Atomic)
            return m_atomic->exchange(value);
        const T old = *m_plain;
        *m_plain = value;
        return old;
    }

private:
    Kind m_kind;
    union {
        T* m_plain;
        std::atomic<T>* m_atomic;
    };
};

} // namespace DSP

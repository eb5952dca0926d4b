#pragma once
// Scope guard over an atomic flag that serialises the writers of an amplifier model's
// settings (user interface and automation threads). Held only while a handful of values are
// computed; the audio thread's reading side never takes it.

#include <atomic>

namespace OVN::DSP {

class SpinGuard {
public:
    explicit SpinGuard(std::atomic_flag& flag) : m_flag(flag)
    {
        while (m_flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinGuard() { m_flag.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic_flag& m_flag;
};

} // namespace OVN::DSP

#pragma once
// Hands out consecutive 64-byte-aligned float arrays from one memory block, in the order
// asked; without a block it only counts the bytes, so the same carving code both measures
// and lays out a plan. Loading thread.

#include <cstddef>
#include <cstdint>

namespace OVN::DSP {

class MemoryCarver {
public:
    static constexpr size_t kAlignment = 64;

    // base: 64-byte aligned, or null to measure only.
    explicit MemoryCarver(void* base) : m_base(static_cast<std::byte*>(base)) {}

    // count floats; null when measuring.
    float* floats(size_t count)
    {
        const size_t at = m_used;
        m_used += (count * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        return m_base ? reinterpret_cast<float*>(m_base + at) : nullptr;
    }

    size_t used() const { return m_used; }

private:
    std::byte* m_base;
    size_t m_used = 0;
};

} // namespace OVN::DSP

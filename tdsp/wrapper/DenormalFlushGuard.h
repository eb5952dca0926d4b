#pragma once
// Scoped floating-point mode for processing and parameter changes: on entry saves the calling
// thread's SSE control register and turns on flush-to-zero, denormals-are-zero and the masks of
// the denormal, divide-by-zero, overflow and underflow exceptions; on exit (also by exception)
// restores the saved value. Per thread; used on whichever thread calls the guarded operation.

#include <cstdint>

class DenormalFlushGuard {
public:
    DenormalFlushGuard();
    ~DenormalFlushGuard();
    DenormalFlushGuard(const DenormalFlushGuard&) = delete;
    DenormalFlushGuard& operator=(const DenormalFlushGuard&) = delete;

    // Flush-to-zero (bit 15) and the four exception masks (bits 8 to 11).
    static constexpr std::uint32_t kFlushBits = 0x8F00u;
    static constexpr std::uint32_t kDenormalsAreZero = 0x0040u;

private:
    std::uint32_t m_saved = 0;
};

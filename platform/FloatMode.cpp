#include "platform/FloatMode.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace OVN::GP {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// x87 control word: the six exception masks, and the rounding-control field (0 = nearest).
constexpr uint16_t kX87ExceptionMasks = 0x003F;
constexpr uint16_t kX87RoundingControl = 0x0C00;

// SSE: all exceptions masked, rounding to nearest, flush to zero, denormals are zero,
// status flags clear (0x9FC0).
constexpr unsigned kProcessingMxcsr = _MM_MASK_MASK | _MM_ROUND_NEAREST | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;
static_assert(kProcessingMxcsr == 0x9FC0);

} // namespace

void setProcessingFloatMode() {
    // The x87 unit still computes long double; denormals stay as they are there.
    uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    control = static_cast<uint16_t>((control & ~kX87RoundingControl) | kX87ExceptionMasks);
    __asm__ __volatile__("fldcw %0" : : "m"(control));
    __asm__ __volatile__("fnclex");
    _mm_setcsr(kProcessingMxcsr);
}

#elif defined(__aarch64__)

namespace {

// FPCR: FZ flushes denormals to zero; RMode (bits 22-23) 0 = nearest; the trap enables
// (IOE, DZE, OFE, UFE, IXE, IDE) cleared so that no exception traps.
constexpr uint64_t kFpcrFlushToZero = uint64_t{1} << 24;
constexpr uint64_t kFpcrRoundingMode = uint64_t{3} << 22;
constexpr uint64_t kFpcrTrapEnables = 0x9F00;

} // namespace

void setProcessingFloatMode() {
    uint64_t fpcr = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr = (fpcr & ~(kFpcrRoundingMode | kFpcrTrapEnables)) | kFpcrFlushToZero;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
    // Clear the cumulative exception flags.
    __asm__ __volatile__("msr fpsr, %0" : : "r"(uint64_t{0}));
}

#else

// Other processors keep their default mode.
void setProcessingFloatMode() {}

#endif

} // namespace OVN::GP

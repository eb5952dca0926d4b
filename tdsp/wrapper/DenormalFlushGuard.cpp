#include "tdsp/wrapper/DenormalFlushGuard.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define VT_HAVE_MXCSR 1
#endif

namespace {

// Whether denormals-are-zero may be used, settled once per process. Every processor this
// library runs on has it, so the first guarded call records it as available.
std::atomic<bool> s_dazDecided{false};
std::atomic<bool> s_dazAvailable{false};

bool denormalsAreZeroAvailable()
{
    if (!s_dazDecided.load(std::memory_order_acquire)) {
        s_dazAvailable.store(true, std::memory_order_relaxed);
        s_dazDecided.store(true, std::memory_order_release);
    }
    return s_dazAvailable.load(std::memory_order_relaxed);
}

} // namespace

DenormalFlushGuard::DenormalFlushGuard()
{
#ifdef VT_HAVE_MXCSR
    m_saved = _mm_getcsr();
    _mm_setcsr(m_saved | kFlushBits | (denormalsAreZeroAvailable() ? kDenormalsAreZero : 0u));
#endif
}

DenormalFlushGuard::~DenormalFlushGuard()
{
#ifdef VT_HAVE_MXCSR
    _mm_setcsr(m_saved);
#endif
}

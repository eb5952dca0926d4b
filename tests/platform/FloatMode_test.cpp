#include "platform/FloatMode.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <limits>
#include <thread>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// The mode belongs to one thread: every check runs on a fresh thread so the test runner's
// own mode is left alone.
template <typename Body>
void onFreshThread(Body body) {
    std::thread thread(body);
    thread.join();
}

TEST(FloatMode, FlushesDenormalResultsAndInputsToZero) {
    onFreshThread([] {
        volatile float small = 1e-30f, factor = 1e-10f;
        volatile float denormal = std::numeric_limits<float>::denorm_min();
        EXPECT_NE(small * factor, 0.0f) << "a fresh thread keeps denormals";

        OVN::GP::setProcessingFloatMode();
        EXPECT_EQ(small * factor, 0.0f);         // a denormal result flushes to zero
        EXPECT_EQ(denormal * 2.0f, 0.0f);        // a denormal input reads as zero
        volatile double smallD = 1e-300, factorD = 1e-20;
        EXPECT_EQ(smallD * factorD, 0.0);
        volatile float normal = 1.5f;
        EXPECT_EQ(normal * 2.0f, 3.0f);
    });
}

TEST(FloatMode, RoundsToNearestAndMasksExceptions) {
    onFreshThread([] {
        std::fesetround(FE_UPWARD);
#if defined(__x86_64__)
        feenableexcept(FE_DIVBYZERO | FE_INVALID); // a trap would end the test program
#endif
        OVN::GP::setProcessingFloatMode();
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        volatile double one = 1.0, zero = 0.0, three = 3.0;
        EXPECT_EQ(one / zero, std::numeric_limits<double>::infinity());
        EXPECT_TRUE(zero / zero != zero / zero); // NaN, no trap
        EXPECT_EQ(one / three, 1.0 / 3.0);
    });
}

#if defined(__x86_64__)
TEST(FloatMode, LoadsTheControlWordsOfBothUnits) {
    onFreshThread([] {
        volatile double one = 1.0, zero = 0.0;
        (void)(one / zero); // leaves a status flag to be cleared
        OVN::GP::setProcessingFloatMode();
        EXPECT_EQ(_mm_getcsr(), 0x9FC0u);
        unsigned short control = 0, status = 0;
        __asm__ __volatile__("fnstcw %0" : "=m"(control));
        __asm__ __volatile__("fnstsw %0" : "=m"(status));
        EXPECT_EQ(control & 0x0C3F, 0x003F); // x87: all masked, to nearest
        EXPECT_EQ(status & 0x3F, 0);         // x87 status flags cleared
        // The x87 unit keeps denormals (long double).
        volatile long double tiny = LDBL_MIN;
        EXPECT_NE(tiny / 4, 0.0L);
    });
}
#endif

} // namespace

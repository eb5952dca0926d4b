#include "dsp/resampler/InterpolationKernel.h"

#include <gtest/gtest.h>

#include <cmath>

using OVN::DSP::InterpolationKernel;

namespace {

// Keys' cubic convolution kernel with a = -0.5, written from its usual two-piece form.
double keysCubic(double x)
{
    const double a = -0.5;
    const double r = std::fabs(x);
    if (r < 1)
        return (a + 2) * r * r * r - (a + 3) * r * r + 1;
    if (r < 2)
        return a * r * r * r - 5 * a * r * r + 8 * a * r - 4 * a;
    return 0;
}

TEST(InterpolationKernel, KernelsInterpolateAndJoinContinuously)
{
    struct Case {
        int32_t quality;
        uint32_t points;
        uint32_t order;
        double tolerance;  // of the single-precision coefficients
    };
    const Case cases[] = {{0, 4, 3, 1e-6}, {1, 6, 3, 1e-6}, {2, 8, 5, 2e-5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const InterpolationKernel k = InterpolationKernel::forQuality(c.quality);
        EXPECT_EQ(k.points(), c.points);
        EXPECT_EQ(k.order(), c.order);
        EXPECT_NEAR(k(0.0), 1.0, c.tolerance);
        for (uint32_t n = 1; n <= c.points / 2; ++n) {
            // Zero at the other whole numbers, reached from both neighbouring segments.
            EXPECT_NEAR(k(n - 1e-9), 0.0, c.tolerance) << n;
            EXPECT_NEAR(k(static_cast<double>(n)), 0.0, c.tolerance) << n;
            EXPECT_NEAR(k(-static_cast<double>(n)), 0.0, c.tolerance) << n;
        }
        EXPECT_EQ(k(c.points / 2.0 + 0.5), 0.0);
        // Weights of the whole-number neighbours of any point sum to one.
        for (double mu = 0.05; mu < 1; mu += 0.1) {
            double sum = 0;
            for (int n = -static_cast<int>(c.points); n <= static_cast<int>(c.points); ++n)
                sum += k(n + mu);
            EXPECT_NEAR(sum, 1.0, c.quality == 2 ? 1e-3 : 1e-6) << mu;
        }
    }
    const InterpolationKernel cubic = InterpolationKernel::forQuality(0);
    for (double x = -2.5; x <= 2.5; x += 0.0625)
        EXPECT_NEAR(cubic(x), keysCubic(x), 1e-6) << x;
}

TEST(InterpolationKernel, ResizeKeepsRowsAndZeroesNewEntries)
{
    InterpolationKernel k;
    k.resize(4, 3);
    k.setCoefficient(1, 2, 7.0f);
    k.resize(6, 3);
    EXPECT_EQ(k.segments(), 3u);
    EXPECT_EQ(k.coefficient(1, 2), 7.0f);
    EXPECT_EQ(k.coefficient(2, 3), 0.0f);
    k.resize(1, 3);
    EXPECT_EQ(k.segments(), 0u);
    EXPECT_EQ(k(0.0), 0.0);
    // Qualities outside the offered ones take the nearest.
    EXPECT_EQ(InterpolationKernel::forQuality(7).points(), 8u);
    EXPECT_EQ(InterpolationKernel::forQuality(-3).points(), 4u);
}

} // namespace

// The bass-amp tone network: its impulse response against the circuit equations solved with
// numpy, magnitude responses at the pot extremes, the clamped pot range and the steady state.

#include "cores/tonestacks/ToneNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using ovn::sonbrix::dsp::devozivarev::ToneNetwork;

namespace {

constexpr double kRate = 96000.0;

struct Reference {
    std::vector<double> impulse;
    std::vector<double> steady;
};

Reference reference(double bass, double treble, int length)
{
    std::ostringstream command;
    command.precision(17);
    command << "OPENBLAS_NUM_THREADS=1 " << VT_PYTHON << " " << VT_SOURCE_DIR
            << "/tests/cores/tools/tone_network_reference.py " << kRate << " " << bass << " " << treble << " "
            << length;
    Reference result;
    std::FILE* pipe = ::popen(command.str().c_str(), "r");
    if (pipe == nullptr)
        return result;
    double v = 0.0;
    while (std::fscanf(pipe, "%lf", &v) == 1)
        result.impulse.push_back(v);
    ::pclose(pipe);
    if (result.impulse.size() >= 5) {
        result.steady.assign(result.impulse.end() - 5, result.impulse.end());
        result.impulse.resize(result.impulse.size() - 5);
    }
    return result;
}

std::vector<double> impulseResponse(ToneNetwork& tone, int length)
{
    std::vector<double> h(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
        h[static_cast<size_t>(n)] = tone.process(n == 0 ? 1.0 : 0.0);
    return h;
}

double magnitudeDb(const std::vector<double>& h, double frequency)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * M_PI * frequency * static_cast<double>(n) / kRate);
    return 20.0 * std::log10(std::abs(sum));
}

} // namespace

TEST(ToneNetwork, ImpulseResponseMatchesTheCircuitEquations)
{
    constexpr int kLength = 4096;
    const double positions[][2] = {{0.5, 0.5}, {0.0, 1.0}, {1.0, 0.0}, {0.2, 0.8}, {0.93, 0.07}};
    for (const auto& p : positions) {
        SCOPED_TRACE(testing::Message() << "bass " << p[0] << " treble " << p[1]);
        const Reference ref = reference(p[0], p[1], kLength);
        ASSERT_EQ(ref.impulse.size(), static_cast<size_t>(kLength));
        ToneNetwork tone;
        tone.setPositions(p[0], p[1]);
        tone.prepare(kRate);
        const std::vector<double> h = impulseResponse(tone, kLength);
        for (int n = 0; n < kLength; ++n)
            ASSERT_NEAR(h[static_cast<size_t>(n)], ref.impulse[static_cast<size_t>(n)], 1e-9) << "sample " << n;
    }
}

TEST(ToneNetwork, MagnitudeResponsesAtThePotExtremes)
{
    struct Case {
        double bass, treble, frequency, db;
    };
    const Case cases[] = {
        {0.5, 0.5, 20.0, -4.62},  {0.5, 0.5, 500.0, -0.25}, {0.5, 0.5, 1000.0, 0.08}, {0.5, 0.5, 10000.0, 0.02},
        {0.0, 0.0, 20.0, -20.13}, {0.0, 0.0, 10000.0, -15.48}, {1.0, 1.0, 20.0, 5.95}, {1.0, 1.0, 10000.0, 16.44},
        {0.0, 1.0, 20.0, -19.51}, {0.0, 1.0, 10000.0, 15.56},  {1.0, 0.0, 20.0, 5.92}, {1.0, 0.0, 10000.0, -16.47},
    };
    for (const Case& c : cases) {
        ToneNetwork tone;
        tone.prepare(kRate);
        tone.setPositions(c.bass, c.treble);
        const std::vector<double> h = impulseResponse(tone, 1 << 18);
        EXPECT_NEAR(magnitudeDb(h, c.frequency), c.db, 0.006)
            << "bass " << c.bass << " treble " << c.treble << " at " << c.frequency << " Hz";
    }
}

TEST(ToneNetwork, PositionsAreClampedAndKeptAcrossPrepare)
{
    ToneNetwork tone;
    EXPECT_DOUBLE_EQ(tone.bassPosition(), 0.5);
    EXPECT_DOUBLE_EQ(tone.treblePosition(), 0.5);
    tone.setPositions(0.0, 1.0);
    EXPECT_DOUBLE_EQ(tone.bassPosition(), 0.001);
    EXPECT_DOUBLE_EQ(tone.treblePosition(), 0.999);
    tone.prepare(48000.0);
    EXPECT_DOUBLE_EQ(tone.bassPosition(), 0.001);
    const std::vector<double> extreme = impulseResponse(tone, 512);

    ToneNetwork inner;
    inner.setPositions(0.001, 0.999);
    inner.prepare(48000.0);
    EXPECT_EQ(impulseResponse(inner, 512), extreme);
    for (double v : extreme)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ToneNetwork, SettleLoadsTheSteadyState)
{
    ToneNetwork tone;
    tone.prepare(kRate);
    const double y = tone.settle(1.0);
    const auto s = tone.state();
    const double expected[] = {0.893536, 0.0, -0.475285, 0.0647154, -0.581749};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(s[static_cast<size_t>(i)], expected[i], 1e-6) << "value " << i;
    EXPECT_NEAR(y, -0.581749, 1e-6);

    const Reference ref = reference(0.5, 0.5, 1);
    ASSERT_EQ(ref.steady.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(s[static_cast<size_t>(i)], ref.steady[static_cast<size_t>(i)], 1e-9);

    // Constant input keeps it there, at every rate and pot setting.
    for (double rate : {44100.0, 88200.0, 96000.0}) {
        ToneNetwork t;
        t.setPositions(0.2, 0.9);
        t.prepare(rate);
        const double first = t.settle(-0.37);
        for (int n = 0; n < 1000; ++n)
            ASSERT_NEAR(t.process(-0.37), first, 1e-12);
    }
}

// The Rovaviz amp core: parameter laws and texts, the trapezoidal shelving sections against
// their analogue prototypes, the chain against a numpy reference of its formulas, the silence
// gate, the settled rest state, long runs at the usual rates and the core behind the effect
// adapter in a rack process list.

#include "support/LeakyAmpHarness.h"

#include "cores/amps/Rovaviz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using OVN::DSP::Biquad;
using ovn::sonbrix::dsp::rovaviz::Rovaviz;
using vt_test::leaky::Amp;

namespace {

using P = Rovaviz::Parameter;

// The section's gain at hz, measured by running a sine through it.
double measuredGain(Biquad section, double hz, double rate)
{
    section.clear();
    const int n = static_cast<int>(rate); // one second; the last half is measured
    double in = 0.0, out = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto x = static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
        const float y = section.run(x);
        if (i >= n / 2) {
            in += static_cast<double>(x) * x;
            out += static_cast<double>(y) * y;
        }
    }
    return 20.0 * std::log10(std::sqrt(out / in));
}

TEST(RovavizCore, ShelvingSectionsReachTheirGains)
{
    // A shelf's response: full gain far on its side, unity far on the other, half the dB at the
    // corner (the trapezoidal form matches the analogue shelf with a prewarped corner).
    const struct {
        int kind;
        float hz, db;
        double far, near;
    } cases[] = {{0, 155.0f, -15.0f, 20.0, 10000.0}, {0, 100.0f, 9.0f, 15.0, 8000.0}, {1, 3000.0f, 12.0f, 30000.0, 100.0}};
    for (const auto& c : cases) {
        Biquad section;
        EXPECT_EQ(section.run(1.0f), 0.0f) << "unprepared sections output 0";
        OVN::DSP::computeBiquadCoefficients(section, c.hz, 0.707f, c.db, c.kind, 96000.0f);
        EXPECT_NEAR(measuredGain(section, c.far, 96000.0), c.db, 0.3) << c.hz;
        EXPECT_NEAR(measuredGain(section, c.near, 96000.0), 0.0, 0.3) << c.hz;
        EXPECT_NEAR(measuredGain(section, c.hz, 96000.0), c.db / 2.0, 0.3) << c.hz;
    }
    Biquad untouched;
    EXPECT_FLOAT_EQ(OVN::DSP::computeBiquadCoefficients(untouched, 100.0f, 0.707f, 20.0f, 7, 96000.0f), std::sqrt(10.0f));
    EXPECT_EQ(untouched.a1, 0.0f) << "unknown kind: unchanged";
}

TEST(RovavizCore, DefaultsRatesAndParameterLaws)
{
    {
        Amp<Rovaviz> amp(48000.0f);
        EXPECT_EQ(amp.core->internalRate(), 96000.0f);
        const double expected[] = {0.998673, 0.997526, 0.999245, 0.999051, 0.948585, 0.998848};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(amp.core->decays()[i], expected[i], 2e-6) << i;
            EXPECT_EQ(amp.core->stateGains()[i], 1.0f);
        }
    }
    Amp<Rovaviz> amp(44100.0f);
    Rovaviz& c = *amp.core;
    EXPECT_EQ(c.internalRate(), 88200.0f);
    const float r = 96000.0f / 88200.0f;
    for (int i = 0; i < 6; ++i) {
        const double d96 = 0.5 * std::tanh(4.0 * Rovaviz::kDecayParameters[i]) + 0.5;
        EXPECT_NEAR(c.decays()[i], std::pow(d96, r), 2e-6) << i;
        EXPECT_FLOAT_EQ(c.stateGains()[i], r);
    }
    const float defaults[] = {0.5f, 0.5f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(c.value(i), defaults[i]);
    EXPECT_EQ(c.smoothingTimeMs(), 75);
    EXPECT_EQ(c.conditioning(0), 0.5f);
    EXPECT_EQ(c.conditioning(1), 0.5f);
    EXPECT_NEAR(c.attackCoefficient(), 1.0 - std::exp(std::log(0.01) / (0.0001 * 88200.0)), 1e-6);
    EXPECT_NEAR(c.releaseCoefficient(), 1.0 - std::exp(std::log(0.01) / (0.4 * 88200.0)), 1e-7);
    EXPECT_EQ(c.outputWeights()[Rovaviz::kOutputWeights - 1], 0.0715239f) << "output bias";

    c.setParameter(P::kTone, 0.2f);
    EXPECT_FLOAT_EQ(c.conditioning(1), 0.8f);
    c.setParameter(P::kVolume, 0.9f);
    EXPECT_FLOAT_EQ(c.conditioning(0), 0.9f);
    EXPECT_FLOAT_EQ(c.conditioning(1), 0.8f);

    // Mod and Bright move their sections (here in jump mode, at once).
    Biquad modShelf, brightShelf;
    OVN::DSP::computeBiquadCoefficients(modShelf, 155.0f, 0.707f, -15.0f, 0, 88200.0f);
    OVN::DSP::computeBiquadCoefficients(brightShelf, 3000.0f, 0.707f, 12.0f, 1, 88200.0f);
    c.setParameter(P::kMod, 1.0f);
    c.setParameter(P::kBright, 1.0f);
    EXPECT_EQ(c.modShelf().m1, modShelf.m1);
    EXPECT_EQ(c.modShelf().a1, modShelf.a1);
    EXPECT_EQ(c.brightShelf().m0, brightShelf.m0);
    EXPECT_NEAR(c.modBass().m2, std::pow(10.0f, 9.0f / 20.0f) - 1.0f, 1e-5f);
    EXPECT_NEAR(c.brightBass().m2, std::pow(10.0f, 3.0f / 20.0f) - 1.0f, 1e-5f);
    // A later sample-rate change keeps them.
    c.setSampleRate(48000.0f, 128);
    EXPECT_NEAR(c.modBass().m2, std::pow(10.0f, 9.0f / 20.0f) - 1.0f, 1e-5f);
    EXPECT_NEAR(c.brightShelf().m0, std::pow(10.0f, 12.0f / 20.0f), 1e-4f);

    // Gate: continuous at the threshold, linear below it.
    EXPECT_NEAR(Rovaviz::gateFactor(0.0000999999f), Rovaviz::gateFactor(0.0001f), 1e-6f);
    EXPECT_EQ(Rovaviz::gateFactor(0.0f), 0.0f);
    EXPECT_NEAR(Rovaviz::gateFactor(0.00005f), 0.16985193f / 2.0f, 1e-6f);
    EXPECT_EQ(Rovaviz::gateFactor(0.5f), 0.16985193f);
}

TEST(RovavizCore, DisplayTexts)
{
    Rovaviz core;
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {{P::kMod, 0.5f, "Mod"},    {P::kMod, 0.49f, "Normal"}, {P::kBright, 0.49f, "Off"},
                 {P::kBright, 1.0f, "On"},  {P::kVolume, 0.5f, "5.00"}, {P::kTone, 0.123f, "1.23"},
                 {P::kTone, 1.0f, "10.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(core.formatValue(c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST(RovavizCore, ChainMatchesTheNumpyReference)
{
    struct Case {
        float rate;
        std::vector<float> values;
        double hz, amplitude;
    };
    const Case cases[] = {
        {88200.0f, {0.5f, 0.5f, 0.0f, 0.0f}, 110.0, 0.3},
        {96000.0f, {0.9f, 0.2f, 1.0f, 0.0f}, 220.0, 0.6},
        {88200.0f, {0.05f, 0.8f, 0.0f, 1.0f}, 330.0, 0.8},
        {96000.0f, {0.7f, 0.4f, 1.0f, 1.0f}, 82.0, 0.5},
    };
    std::vector<vt_test::leaky::ReferenceCase> refs;
    std::vector<float> weights;
    for (const Case& c : cases) {
        Amp<Rovaviz> amp(c.rate / 2.0f);
        for (int32_t i = 0; i < 4; ++i)
            amp.core->setParameter(i, c.values[static_cast<size_t>(i)]);
        amp.core->reset();
        ASSERT_EQ(amp.core->internalRate(), c.rate);
        std::vector<float> x = vt_test::leaky::sine(c.hz, c.rate, 4000, c.amplitude);
        // A quiet tail that passes through the gate's linear range.
        for (size_t i = 3000; i < x.size(); ++i)
            x[i] *= 1e-4f;
        std::vector<float> y(x.size()), right(x.size());
        const float* inputs[2] = {x.data(), x.data()};
        float* outputs[2] = {y.data(), right.data()};
        amp.core->processCore(inputs, outputs, static_cast<int32_t>(x.size()));
        EXPECT_EQ(y, right);
        refs.push_back({"rovaviz", c.rate, c.values, x, y});
        if (weights.empty()) {
            weights.assign(amp.core->outputWeights(), amp.core->outputWeights() + Rovaviz::kOutputWeights);
            weights.insert(weights.end(), amp.core->stateWeights(), amp.core->stateWeights() + Rovaviz::kStateWeights);
        }
    }
    vt_test::leaky::expectMatchesReference(refs, weights, 5e-4);
}

TEST(RovavizCore, GateSilencesSilenceAndVolumeZeroMutesTheNetworkInput)
{
    Amp<Rovaviz> amp;
    const std::vector<float> silence(128, 0.0f);
    amp.run(silence.data(), 128);
    for (float y : amp.out[0])
        ASSERT_EQ(y, 0.0f) << "gate closed while the envelope is 0";

    // Volume 0: the networks' audio input is 0, so their output is the settled rest whatever
    // the input; the gate opens, the output high-pass has removed the rest value.
    Amp<Rovaviz> quiet;
    quiet.core->setParameter(P::kVolume, 0.0f);
    quiet.core->reset();
    const std::vector<float> x = vt_test::leaky::sine(220.0, 44100.0, 8192, 0.8);
    float peak = 0.0f;
    for (float y : quiet.render(x))
        peak = std::max(peak, std::fabs(y));
    EXPECT_LT(peak, 1e-4f);
    Amp<Rovaviz> loud;
    peak = 0.0f;
    for (float y : loud.render(x))
        peak = std::max(peak, std::fabs(y));
    EXPECT_GT(peak, 0.01f);
}

TEST(RovavizCore, ResetBeforePrepareSkipsTheWarmUpAndLongRunsStayClean)
{
    Rovaviz core;
    core.init();
    core.reset(); // not prepared: returns without processing
    EXPECT_EQ(core.state()[0], 0.0f);
    EXPECT_EQ(core.envelope(), 0.0f);

    Amp<Rovaviz> amp;
    EXPECT_NE(amp.core->state()[0], 0.0f) << "prepared: the warm-up moved the states to their rest";
    vt_test::leaky::expectStableAtUsualRates<Rovaviz>();
}

TEST(RovavizCore, SwitchesGlideTheirShelfGainsOverTheRamp)
{
    Amp<Rovaviz> amp(44100.0f, 64);
    amp.core->resumeSmoothing();
    amp.core->setParameter(P::kBright, 1.0f);
    const std::vector<float> x(64, 0.1f);
    const float full = std::pow(10.0f, 12.0f / 20.0f); // m0 = A^2 of the +12 dB high shelf
    std::vector<float> m0;
    // The ramp starts with the block after the change (the block step takes the new target).
    for (int b = 0; b < 200 && (m0.empty() || std::fabs(m0.back() - full) > 1e-4f); ++b) {
        amp.run(x.data(), 64);
        m0.push_back(amp.core->brightShelf().m0);
    }
    ASSERT_GE(m0.size(), 3u);
    EXPECT_EQ(m0[0], 1.0f);
    EXPECT_GT(m0[1], 1.0f);
    EXPECT_LT(m0[1], 1.2f) << "one block moves it only a little";
    EXPECT_NEAR(m0.back(), full, 1e-4f);
    for (size_t i = 1; i < m0.size(); ++i)
        EXPECT_GE(m0[i], m0[i - 1]);
    // 75 ms of 64-frame host blocks at 44.1 kHz: about 52 blocks.
    EXPECT_NEAR(static_cast<double>(m0.size()), 0.075 * 44100.0 / 64.0, 3.0);
}

TEST(RovavizCore, RunsBehindTheAdapterInARackProcessList)
{
    EXPECT_GT(vt_test::leaky::runInRack<Rovaviz>(P::kBright, 1.0f), 0.01f);
}

} // namespace

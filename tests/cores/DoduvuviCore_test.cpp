// The two-stage leaky-state amp core in both voicings: parameter laws and texts, the chain
// against a numpy reference of its formulas, the settled rest state, long runs at the usual
// rates and the core behind the effect adapter in a rack process list.

#include "support/LeakyAmpHarness.h"

#include "cores/amps/Doduvuvi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ovn::sonbrix::dsp::ToneStackCircuit3;
using ovn::sonbrix::dsp::doduvuvi::Doduvuvi;
using vt_test::leaky::Amp;

namespace {

using P = Doduvuvi::Parameter;

void zazaZadovo(Doduvuvi& core) { core.configureZazaZadovoVoicing(); }

TEST(DoduvuviCore, DefaultsAndParameterLaws)
{
    Amp<Doduvuvi> amp;
    Doduvuvi& c = *amp.core;
    const float defaults[] = {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(c.value(i), defaults[i]) << i;
    EXPECT_EQ(c.smoothingTimeMs(), 75);
    EXPECT_EQ(c.internalRate(), 88200.0f);
    EXPECT_FALSE(c.zazaZadovoVoicing());
    EXPECT_EQ(c.preampConditioning(0), 0.0f);
    EXPECT_EQ(c.preampConditioning(1), 0.5f);
    EXPECT_FLOAT_EQ(c.postConditioning(), std::pow(0.5f, 0.25f));
    const float q = std::pow(0.5f, 0.25f);
    EXPECT_NEAR(c.outputGain(), 0.36610746f * 0.7f * (1.0f + 1.35f * std::min(2.0f * (1.0f - q), 1.0f)), 1e-6f);
    EXPECT_NEAR(c.shelf().gain, 3.1509058f, 1e-6f);
    EXPECT_NEAR(Doduvuvi::shelfGainFor(3.0f), 1.4101553f, 1e-6f);

    // Pots through their tapers and limits: Low 0 at the lower limit, Mid 1 at 1.
    c.setParameter(P::kLow, 0.0f);
    c.setParameter(P::kMid, 1.0f);
    c.setParameter(P::kTreble, 0.3f);
    EXPECT_EQ(c.toneStack().bassPot(), 1e-10f);
    EXPECT_EQ(c.toneStack().middlePot(), 1.0f);
    EXPECT_FLOAT_EQ(c.toneStack().treblePot(), ToneStackCircuit3::trebleTaper(0.3f));
    c.setParameter(P::kGainMode, 1.0f);
    c.setParameter(P::kGain, 0.2f);
    EXPECT_EQ(c.preampConditioning(0), 1.0f);
    EXPECT_EQ(c.preampConditioning(1), 0.2f);
    c.setParameter(P::kMaster, 0.0f);
    EXPECT_EQ(c.outputGain(), 0.0f);
    c.setParameter(P::kMaster, 1.0f);
    EXPECT_NEAR(c.outputGain(), 0.36610746f * 0.7f, 1e-7f) << "q = 1: no boost";

    // Leaky decays: the preamp's follow the internal rate, the post's stay at their 96 kHz values.
    const float r = 96000.0f / 88200.0f;
    for (int i = 0; i < 5; ++i) {
        const double d96 = 0.5 * std::tanh(4.0 * Doduvuvi::kPreampDecays[i]) + 0.5;
        EXPECT_NEAR(c.preampStateNetwork().decays[i], std::pow(d96, r), 1e-6) << i;
        EXPECT_FLOAT_EQ(c.preampStateNetwork().gains[i], r);
        EXPECT_NEAR(c.postStateNetwork().decays[i], 0.5 * std::tanh(4.0 * Doduvuvi::kPostDecays[i]) + 0.5, 1e-6);
        EXPECT_EQ(c.postStateNetwork().gains[i], 1.0f);
    }

    Amp<Doduvuvi> zz(88200.0f, 128, zazaZadovo);
    EXPECT_TRUE(zz.core->zazaZadovoVoicing());
    EXPECT_EQ(zz.core->shelfDb(), 3.0f);
    EXPECT_NEAR(zz.core->shelf().gain, 1.4101553f, 1e-6f);
    EXPECT_FLOAT_EQ(zz.core->zazaZadovoConditioning(), q);
    EXPECT_NEAR(zz.core->outputGain(), 0.36610746f * 0.3f, 1e-7f);
}

TEST(DoduvuviCore, DisplayTexts)
{
    Doduvuvi core;
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {{P::kGainMode, 0.0f, "I"},    {P::kGainMode, 0.5f, "II"},  {P::kGainMode, 1.0f, "III"},
                 {P::kGainMode, 0.33f, "I"},   {P::kGain, 0.5f, "5.00"},     {P::kMaster, 1.0f, "10.00"},
                 {P::kLow, 0.123f, "1.23"},    {P::kTreble, 0.0f, "0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(core.formatValue(c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST(DoduvuviCore, BothVoicingsMatchTheNumpyReference)
{
    struct Case {
        bool zaza;
        float rate;
        std::vector<float> values;
        double hz, amplitude;
    };
    const Case cases[] = {
        {false, 88200.0f, {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f}, 110.0, 0.5},
        {false, 96000.0f, {0.05f, 1.0f, 0.0f, 1.0f, 0.3f, 0.8f}, 220.0, 0.8},
        {true, 88200.0f, {0.8f, 0.5f, 0.7f, 0.2f, 0.9f, 0.3f}, 330.0, 0.4},
    };
    std::vector<vt_test::leaky::ReferenceCase> refs[2];
    std::vector<float> weights;
    for (const Case& c : cases) {
        Amp<Doduvuvi> amp(c.rate == 88200.0f ? 44100.0f : 48000.0f, 128,
                          c.zaza ? std::function<void(Doduvuvi&)>(zazaZadovo) : std::function<void(Doduvuvi&)>());
        for (int32_t i = 0; i < 6; ++i)
            amp.core->setParameter(i, c.values[static_cast<size_t>(i)]);
        amp.core->reset();
        ASSERT_EQ(amp.core->internalRate(), c.rate);
        // At the internal rate, without the converters: processCore on one block at a time.
        const std::vector<float> x = vt_test::leaky::sine(c.hz, c.rate, 3000, c.amplitude);
        std::vector<float> y(x.size());
        std::vector<float> right(x.size());
        const float* inputs[2] = {x.data(), x.data()};
        float* outputs[2] = {y.data(), right.data()};
        amp.core->processCore(inputs, outputs, static_cast<int32_t>(x.size()));
        EXPECT_EQ(y, right);
        refs[c.zaza ? 1 : 0].push_back({c.zaza ? "zazazadovo" : "doduvuvi", c.rate, c.values, x, y});
        if (weights.empty()) {
            const Doduvuvi& d = *amp.core;
            auto append = [&weights](const float* w, int count) { weights.insert(weights.end(), w, w + count); };
            append(d.preampOutputNetwork().weights, ovn::sonbrix::dsp::doduvuvi::LeakyOutputNetwork<8>::kWeightCount);
            append(d.preampStateNetwork().weights, ovn::sonbrix::dsp::doduvuvi::LeakyStateNetwork<8>::kWeightCount);
            append(d.postOutputNetwork().weights, ovn::sonbrix::dsp::doduvuvi::LeakyOutputNetwork<7>::kWeightCount);
            append(d.postStateNetwork().weights, ovn::sonbrix::dsp::doduvuvi::LeakyStateNetwork<7>::kWeightCount);
            append(d.zazaZadovoHead().weights(), ovn::sonbrix::dsp::GatedHead10x8::kWeightCount);
            append(d.zazaZadovoCell().weights(), ovn::sonbrix::dsp::GatedRecurrentCell2x8::kWeightCount);
        }
    }
    for (const auto& r : refs)
        vt_test::leaky::expectMatchesReference(r, weights, 5e-4);
}

TEST(DoduvuviCore, GainZeroSilencesTheDriveAndMasterZeroTheOutput)
{
    for (bool zaza : {false, true}) {
        const std::function<void(Doduvuvi&)> configure = zaza ? zazaZadovo : std::function<void(Doduvuvi&)>();
        Amp<Doduvuvi> quiet(44100.0f, 128, configure);
        quiet.core->setParameter(P::kMaster, 0.0f);
        const std::vector<float> x = vt_test::leaky::sine(220.0, 44100.0, 4096, 0.8);
        for (float y : quiet.render(x))
            ASSERT_EQ(y, 0.0f) << zaza;

        // Drive 0: the networks see no audio, so the output stays at its settled rest.
        Amp<Doduvuvi> noDrive(44100.0f, 128, configure);
        noDrive.core->setParameter(P::kGain, 0.0f);
        noDrive.core->reset();
        float peak = 0.0f;
        for (float y : noDrive.render(x))
            peak = std::max(peak, std::fabs(y));
        EXPECT_LT(peak, 1e-4f) << zaza;

        Amp<Doduvuvi> loud(44100.0f, 128, configure);
        peak = 0.0f;
        for (float y : loud.render(x))
            peak = std::max(peak, std::fabs(y));
        EXPECT_GT(peak, 0.01f) << zaza;
    }
}

TEST(DoduvuviCore, SilenceAfterResetAndLongRunsStayClean)
{
    for (bool zaza : {false, true}) {
        const std::function<void(Doduvuvi&)> configure = zaza ? zazaZadovo : std::function<void(Doduvuvi&)>();
        for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
            Amp<Doduvuvi> amp(rate, 256, configure);
            const std::vector<float> silence(256, 0.0f);
            amp.run(silence.data(), 256);
            for (float y : amp.out[0])
                ASSERT_LT(std::fabs(y), 1e-5f) << rate << " " << zaza;
        }
        vt_test::leaky::expectStableAtUsualRates<Doduvuvi>(configure);
    }
}

TEST(DoduvuviCore, RunsBehindTheAdapterInARackProcessList)
{
    EXPECT_GT(vt_test::leaky::runInRack<Doduvuvi>(P::kTreble, 0.9f), 0.01f);
}

} // namespace

// The tone-stack circuit models: their frequency responses against the circuit equations
// evaluated with numpy (bilinear transform of the continuous model), silence, extreme pots,
// and what the pots change.

#include "cores/tonestacks/ToneStackCircuit.h"
#include "cores/tonestacks/ToneStackCircuit3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using ovn::sonbrix::dsp::ToneStackCircuit;
using ovn::sonbrix::dsp::ToneStackCircuit3;

namespace {

constexpr double kRate = 88200.0;
const std::vector<double> kFrequencies = {30.0, 100.0, 400.0, 1000.0, 3000.0, 8000.0};

std::vector<std::complex<double>> reference(int model, const std::vector<double>& pots)
{
    std::ostringstream command;
    command.precision(17);
    command << VT_PYTHON << " " << VT_SOURCE_DIR << "/tests/cores/tools/tone_stack_reference.py " << model << " "
            << kRate;
    for (double p : pots)
        command << " " << p;
    command << " --";
    for (double f : kFrequencies)
        command << " " << f;
    std::vector<std::complex<double>> result;
    std::FILE* pipe = ::popen(command.str().c_str(), "r");
    if (pipe == nullptr)
        return result;
    double re = 0.0, im = 0.0;
    while (std::fscanf(pipe, "%lf %lf", &re, &im) == 2)
        result.emplace_back(re, im);
    ::pclose(pipe);
    return result;
}

// The response at each frequency from the impulse response (long enough to have died away).
template <class Model>
std::vector<std::complex<double>> measured(Model& model)
{
    constexpr int kLength = 1 << 16;
    std::vector<double> h(kLength);
    for (int n = 0; n < kLength; ++n)
        h[static_cast<size_t>(n)] = static_cast<double>(model.process(n == 0 ? 1.0f : 0.0f));
    std::vector<std::complex<double>> result;
    for (double f : kFrequencies) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < kLength; ++n)
            sum += h[static_cast<size_t>(n)] * std::polar(1.0, -2.0 * M_PI * f * n / kRate);
        result.push_back(sum);
    }
    return result;
}

TEST(ToneStack, ResponsesMatchTheCircuitEquations)
{
    const std::vector<std::vector<double>> threeStatePots = {
        {ToneStackCircuit3::bassTaper(0.5f), ToneStackCircuit3::middleTaper(0.5f), ToneStackCircuit3::trebleTaper(0.5f)},
        {1.0, 1e-10, 1.0},
        {0.05, 1.0, 0.2},
    };
    for (const auto& pots : threeStatePots) {
        ToneStackCircuit3 model;
        model.setSamplePeriod(static_cast<float>(1.0 / kRate));
        model.setPots(static_cast<float>(pots[0]), static_cast<float>(pots[1]), static_cast<float>(pots[2]));
        model.updateMatrices();
        // The reference takes the pots as the float model holds them.
        const auto ref = reference(3, {model.bassPot(), model.middlePot(), model.treblePot()});
        const auto got = measured(model);
        ASSERT_EQ(ref.size(), got.size());
        for (size_t i = 0; i < ref.size(); ++i)
            EXPECT_LT(std::abs(got[i] - ref[i]), 2e-3 * std::abs(ref[i]) + 1e-5)
                << "3-state pots " << pots[0] << " " << pots[1] << " " << pots[2] << " at " << kFrequencies[i];
    }
    const std::vector<std::vector<double>> fiveStatePots = {
        {ToneStackCircuit::bassTaper(0.5), ToneStackCircuit::middleTaper(0.5), ToneStackCircuit::trebleTaper(0.5),
         ToneStackCircuit::masterTaper(0.5)},
        {0.9999999999, 1e-10, 0.9999999999, 0.5},
        {1e-10, 0.9, 0.1, 0.9999999999},
    };
    for (const auto& pots : fiveStatePots) {
        ToneStackCircuit model;
        model.setSamplePeriod(1.0 / kRate);
        model.setPots(pots[0], pots[1], pots[2], pots[3]);
        model.updateMatrices();
        const auto ref = reference(5, pots);
        const auto got = measured(model);
        ASSERT_EQ(ref.size(), got.size());
        for (size_t i = 0; i < ref.size(); ++i)
            EXPECT_LT(std::abs(got[i] - ref[i]), 1e-6 * std::abs(ref[i]) + 1e-9)
                << "5-state pots " << pots[0] << " " << pots[1] << " " << pots[2] << " at " << kFrequencies[i];
    }
}

TEST(ToneStack, TapersAndLimits)
{
    EXPECT_DOUBLE_EQ(ToneStackCircuit::bassTaper(0.5), 0.566 * std::tanh(4.4 * 0.5 - 3.38) + 0.564);
    EXPECT_NEAR(ToneStackCircuit::bassTaper(0.5), 0.09566238816937772, 1e-15);
    EXPECT_NEAR(ToneStackCircuit::middleTaper(0.5), 0.49117922946393355, 1e-15);
    EXPECT_EQ(ToneStackCircuit::bassTaper(0.0), 1e-10) << "below 0 before the limit";
    EXPECT_EQ(ToneStackCircuit::middleTaper(1.0), 0.9999999999) << "above 1 before the limit";
    ToneStackCircuit3 three;
    three.setPots(-1.0f, 2.0f, 0.5f);
    EXPECT_EQ(three.bassPot(), 1e-10f);
    EXPECT_EQ(three.middlePot(), 1.0f);
    ToneStackCircuit five;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(five.pot(i), i == 0 ? 0.09566238816937772 : 0.49117922946393355, 1e-15) << i;
}

TEST(ToneStack, SilenceStaysSilentAndExtremePotsStayFinite)
{
    for (float pm : {1e-10f, 0.5f, 1.0f}) {
        ToneStackCircuit3 model;
        model.setSamplePeriod(static_cast<float>(1.0 / kRate));
        model.setPots(1e-10f, pm, 1e-10f);
        model.updateMatrices();
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(model.process(0.0f), 0.0f);
        float peak = 0.0f;
        for (int i = 0; i < 20000; ++i) {
            const float y = model.process(std::sin(0.01f * static_cast<float>(i)));
            ASSERT_TRUE(std::isfinite(y)) << pm;
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_LT(peak, 4.0f) << pm;
    }
    ToneStackCircuit five;
    five.setSamplePeriod(1.0 / kRate);
    five.reset();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(five.process(0.0), 0.0);
}

TEST(ToneStack, BassPotEntersOnlyOneEntryAndMasterScalesTheOutput)
{
    ToneStackCircuit a;
    ToneStackCircuit b;
    a.setPots(0.5, 0.5, 0.5, 0.5);
    b.setPots(0.1, 0.5, 0.5, 0.5);
    a.updateMatrices();
    b.updateMatrices();
    for (int i = 0; i < 25; ++i) {
        if (i == 2 * 5 + 2)
            EXPECT_NE(a.inputMatrix()[i], b.inputMatrix()[i]);
        else
            EXPECT_EQ(a.inputMatrix()[i], b.inputMatrix()[i]) << i;
    }
    // E[2][2] with Rb' = 512500: -W/D - 1/Rb'; the difference between the two builds is
    // 1/Rb'(b) - 1/Rb'(a).
    const double rbA = 1e6 * 0.5 + 12500.0;
    const double rbB = 1e6 * 0.1 + 12500.0;
    EXPECT_NEAR(a.inputMatrix()[12] - b.inputMatrix()[12], 1.0 / rbB - 1.0 / rbA, 1e-15);

    ToneStackCircuit low;
    ToneStackCircuit high;
    for (auto* m : {&low, &high}) {
        m->setSamplePeriod(1.0 / kRate);
        m->setPots(0.3, 0.6, 0.4, m == &low ? 0.2 : 0.8);
        m->updateMatrices();
    }
    for (int i = 0; i < 2000; ++i) {
        const double x = std::sin(0.03 * i);
        const double yl = low.process(x);
        const double yh = high.process(x);
        ASSERT_NEAR(yh, 4.0 * yl, 1e-9 * std::max(1.0, std::fabs(yh))) << i;
    }
}

} // namespace

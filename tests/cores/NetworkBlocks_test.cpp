// The amplifier network blocks against a numpy reference of their equations: recurrent models
// with one to three inputs, the gated heads, and the leaky-state output and state networks
// with their rate-adapted decays; random weights of realistic scale.

#include "cores/networks/GatedHead.h"
#include "cores/networks/LeakyStateNetworks.h"
#include "cores/networks/NetworkMath.h"
#include "cores/networks/RecurrentModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace dsp = ovn::sonbrix::dsp;

namespace {

void writeFloats(const std::filesystem::path& file, const std::vector<float>& data)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
}

std::vector<double> readDoubles(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<double> values(static_cast<size_t>(in.tellg()) / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

std::vector<float> randomFloats(std::mt19937& rng, size_t count, float scale)
{
    std::normal_distribution<float> normal(0.0f, scale);
    std::vector<float> v(count);
    for (float& x : v)
        x = normal(rng);
    return v;
}

struct Case {
    std::string name;
    std::string line; // kind size steps extra
    std::vector<float> weights;
    std::vector<float> inputs;
    std::vector<float> outputs; // from the C++ block
};

template <int K>
Case modelCase(std::mt19937& rng, int steps)
{
    using Model = dsp::RecurrentModel<K>;
    Case c;
    c.name = "model" + std::to_string(K);
    c.line = "model " + std::to_string(K) + " " + std::to_string(steps);
    c.weights = randomFloats(rng, Model::kHeadWeightCount + Model::kCellWeightCount, 0.4f);
    Model model;
    model.loadWeights(c.weights.data(), c.weights.data() + Model::kHeadWeightCount);
    for (int i = 1; i < K; ++i)
        model.setConditioning(i - 1, 0.3f * static_cast<float>(i));
    const std::vector<float> x = randomFloats(rng, static_cast<size_t>(steps), 2.0f);
    for (int n = 0; n < steps; ++n) {
        c.inputs.push_back(x[static_cast<size_t>(n)]);
        for (int i = 1; i < K; ++i)
            c.inputs.push_back(0.3f * static_cast<float>(i));
        c.outputs.push_back(model.process(x[static_cast<size_t>(n)]));
    }
    return c;
}

template <int N>
Case headCase(std::mt19937& rng, int steps)
{
    Case c;
    c.name = "head" + std::to_string(N);
    c.line = "head " + std::to_string(N) + " " + std::to_string(steps);
    c.weights = randomFloats(rng, dsp::GatedHead<N>::kWeightCount, 0.4f);
    dsp::GatedHead<N> head;
    head.loadWeights(c.weights.data());
    c.inputs = randomFloats(rng, static_cast<size_t>(steps * N), 1.5f);
    for (int n = 0; n < steps; ++n)
        c.outputs.push_back(head.evaluate(c.inputs.data() + n * N));
    return c;
}

template <int N>
Case leakyOutputCase(std::mt19937& rng, int steps, float (*evaluate)(const dsp::doduvuvi::LeakyOutputNetwork<N>&, const float*))
{
    Case c;
    c.name = "leakyout" + std::to_string(N);
    c.line = "leakyout " + std::to_string(N) + " " + std::to_string(steps);
    dsp::doduvuvi::LeakyOutputNetwork<N> network;
    c.weights = randomFloats(rng, static_cast<size_t>(network.kWeightCount), 0.35f);
    std::copy(c.weights.begin(), c.weights.end(), network.weights);
    c.inputs = randomFloats(rng, static_cast<size_t>(steps * N), 1.0f);
    for (int n = 0; n < steps; ++n)
        c.outputs.push_back(evaluate(network, c.inputs.data() + n * N));
    return c;
}

template <int N>
Case leakyStateCase(std::mt19937& rng, int steps, float r,
                    void (*evaluate)(const dsp::doduvuvi::LeakyStateNetwork<N>&, const float*, float*))
{
    const float t[5] = {0.6931676f, 0.21518244f, 0.8567059f, -0.02384553f, 0.24113119f};
    Case c;
    c.name = "leakystate" + std::to_string(N);
    c.line = "leakystate " + std::to_string(N) + " " + std::to_string(steps) + " " + std::to_string(r);
    for (float ti : t) {
        char text[32];
        std::snprintf(text, sizeof text, " %.9g", static_cast<double>(ti));
        c.line += text;
    }
    auto network = std::make_unique<dsp::doduvuvi::LeakyStateNetwork<N>>();
    c.weights = randomFloats(rng, static_cast<size_t>(network->kWeightCount), 0.35f);
    std::copy(c.weights.begin(), c.weights.end(), network->weights);
    dsp::doduvuvi::updateLeakyDecays(*network, t, r);
    c.inputs = randomFloats(rng, static_cast<size_t>(steps * N), 1.0f);
    float state[5] = {};
    for (int n = 0; n < steps; ++n) {
        evaluate(*network, c.inputs.data() + n * N, state);
        c.outputs.insert(c.outputs.end(), state, state + 5);
    }
    return c;
}

TEST(NetworkBlocks, MatchTheNumpyReference)
{
    std::mt19937 rng(11);
    std::vector<Case> cases;
    cases.push_back(modelCase<1>(rng, 300));
    cases.push_back(modelCase<2>(rng, 300));
    cases.push_back(modelCase<3>(rng, 300));
    cases.push_back(headCase<10>(rng, 100));
    cases.push_back(headCase<14>(rng, 100));
    cases.push_back(leakyOutputCase<8>(rng, 100, &dsp::doduvuvi::evaluateOutputNetwork));
    cases.push_back(leakyOutputCase<7>(rng, 100, &dsp::doduvuvi::evaluatePostOutputNetwork));
    cases.push_back(leakyStateCase<8>(rng, 200, 0.5f, &dsp::doduvuvi::evaluateStateNetwork));
    cases.push_back(leakyStateCase<7>(rng, 200, 1.0f, &dsp::doduvuvi::evaluatePostStateNetwork));

    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("network_blocks_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream list(dir / "cases.txt");
        for (const Case& c : cases) {
            list << c.name << " " << c.line << "\n";
            writeFloats(dir / (c.name + "_w.bin"), c.weights);
            writeFloats(dir / (c.name + "_in.bin"), c.inputs);
        }
    }
    const std::string command = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + VT_SOURCE_DIR +
                                "/tests/cores/tools/network_blocks_reference.py " + dir.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const Case& c : cases) {
        const std::vector<double> ref = readDoubles(dir / (c.name + "_out.bin"));
        ASSERT_EQ(ref.size(), c.outputs.size()) << c.name;
        double worst = 0.0;
        double peak = 0.0;
        for (size_t i = 0; i < ref.size(); ++i) {
            worst = std::max(worst, std::fabs(ref[i] - c.outputs[i]) / std::max(1.0, std::fabs(ref[i])));
            peak = std::max(peak, std::fabs(ref[i]));
        }
        EXPECT_LT(worst, 1e-5) << c.name;
        EXPECT_GT(peak, 0.1) << c.name << ": the outputs move";
    }
    std::filesystem::remove_all(dir);
}

TEST(NetworkBlocks, ElementFunctions)
{
    // phi: bounded identity; sigma: the logistic function; tanh within 1e-6 of the library's.
    for (float v : {-50.0f, -8.0f, -3.0f, -0.5f, -0.0003f, 0.0f, 0.0003f, 0.1f, 1.0f, 4.0f, 7.9f, 20.0f}) {
        EXPECT_NEAR(dsp::network::phi(v), v / std::sqrt(1.0 + double(v) * v), 1e-6) << v;
        EXPECT_NEAR(dsp::network::tanhApprox(v), std::tanh(double(v)), 1e-6) << v;
        EXPECT_NEAR(dsp::network::sigma(v), 1.0 / (1.0 + std::exp(-double(v))), 1e-6) << v;
    }
    EXPECT_EQ(dsp::network::tanhApprox(0.0003f), 0.0003f) << "tiny arguments pass unchanged";
}

TEST(NetworkBlocks, LeakyDecaysFollowTheRateExponent)
{
    dsp::doduvuvi::LeakyStateNetwork<8> network;
    const float t[5] = {0.6931676f, 0.21518244f, 0.8567059f, -0.02384553f, 0.24113119f};
    for (float r : {0.0f, 0.5f, 1.0f, 2.0f}) {
        dsp::doduvuvi::updateLeakyDecays(network, t, r);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(network.decays[i], std::pow(0.5 * std::tanh(4.0 * t[i]) + 0.5, double(r)), 1e-6) << r;
            EXPECT_EQ(network.gains[i], r);
        }
    }
    EXPECT_EQ(network.referenceRate, 96000.0f);
}

} // namespace

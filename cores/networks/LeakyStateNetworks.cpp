#include "cores/networks/LeakyStateNetworks.h"

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <cmath>

namespace ovn::sonbrix::dsp::doduvuvi {

namespace {

using Vector = Eigen::Matrix<float, kLeakyHidden, 1>;
using Square = Eigen::Matrix<float, kLeakyHidden, kLeakyHidden>;

// a := a + phi(M a + a * (N a) + bk) for each block; returns past the blocks.
const float* residualBlocks(const float* at, int blocks, Vector& a)
{
    for (int b = 0; b < blocks; ++b) {
        const Eigen::Map<const Square> m(at);
        const Eigen::Map<const Square> n(at + kLeakyHidden * kLeakyHidden);
        const Eigen::Map<const Vector> bk(at + 2 * kLeakyHidden * kLeakyHidden);
        const Vector z = m * a + a.cwiseProduct(n * a) + bk;
        for (int i = 0; i < kLeakyHidden; ++i)
            a[i] += network::phi(z[i]);
        at += kResidualBlockWeights;
    }
    return at;
}

template <int N>
float evaluateOutput(const LeakyOutputNetwork<N>& network, const float* v)
{
    const float* at = network.weights;
    const Eigen::Map<const Eigen::Matrix<float, kLeakyHidden, N>> w(at);
    at += kLeakyHidden * N;
    Vector a = w * Eigen::Map<const Eigen::Matrix<float, N, 1>>(v) + Eigen::Map<const Vector>(at);
    at += kLeakyHidden;
    at = residualBlocks(at, LeakyOutputNetwork<N>::kBlocks, a);
    const float y = Eigen::Map<const Vector>(at).dot(a);
    return y + at[kLeakyHidden];
}

template <int N>
void evaluateState(const LeakyStateNetwork<N>& network, const float* v, float* state)
{
    const float* at = network.weights;
    const Eigen::Map<const Eigen::Matrix<float, kLeakyHidden, N>> w(at);
    at += kLeakyHidden * N;
    Vector a = w * Eigen::Map<const Eigen::Matrix<float, N, 1>>(v) + Eigen::Map<const Vector>(at);
    at += kLeakyHidden;
    for (int i = 0; i < kLeakyHidden; ++i)
        a[i] = network::phi(a[i]);
    at = residualBlocks(at, LeakyStateNetwork<N>::kBlocks, a);
    const Eigen::Map<const Eigen::Matrix<float, kLeakyStates, kLeakyHidden>> out(at);
    at += kLeakyStates * kLeakyHidden;
    const Eigen::Matrix<float, kLeakyStates, 1> o = out * a + Eigen::Map<const Eigen::Matrix<float, kLeakyStates, 1>>(at);
    for (int i = 0; i < kLeakyStates; ++i)
        state[i] = network.gains[i] * o[i] + network.decays[i] * state[i];
}

template <int N>
void updateDecays(LeakyStateNetwork<N>& network, const float* t, float r)
{
    for (int i = 0; i < kLeakyStates; ++i) {
        network.decays[i] = std::pow(0.5f * std::tanh(4.0f * t[i]) + 0.5f, r);
        network.gains[i] = r;
    }
}

} // namespace

float evaluateOutputNetwork(const LeakyOutputNetwork<8>& network, const float* v) { return evaluateOutput(network, v); }
float evaluatePostOutputNetwork(const LeakyOutputNetwork<7>& network, const float* v)
{
    return evaluateOutput(network, v);
}
void evaluateStateNetwork(const LeakyStateNetwork<8>& network, const float* v, float* state)
{
    evaluateState(network, v, state);
}
void evaluatePostStateNetwork(const LeakyStateNetwork<7>& network, const float* v, float* state)
{
    evaluateState(network, v, state);
}
void updateLeakyDecays(LeakyStateNetwork<8>& network, const float* t, float r) { updateDecays(network, t, r); }
void updateLeakyDecays(LeakyStateNetwork<7>& network, const float* t, float r) { updateDecays(network, t, r); }

} // namespace ovn::sonbrix::dsp::doduvuvi

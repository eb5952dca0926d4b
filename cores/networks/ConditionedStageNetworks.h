#pragma once
// The small networks of the bass-amp stages, over an input vector [sample, conditioning...,
// state...]: an output network (linear first layer, residual blocks, one output), a state
// network (phi first layer, residual blocks, leaky states s_i = g_i o_i + d_i s_i), a shaper
// (phi first layer, product blocks) and a two-layer offset network. Matrices are stored column
// by column; the 4- and 8-wide layers are fixed-size Eigen vectors. Pure functions, called
// per sample on the audio thread; nothing allocates.

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

namespace ovn::sonbrix::dsp::network {

template <int W>
using Hidden = Eigen::Matrix<float, W, 1>;

template <int W>
inline void phiInPlace(Hidden<W>& h)
{
    for (int i = 0; i < W; ++i)
        h[i] = phi(h[i]);
}

// h = W a + b (and phi of it when squashed); returns past the layer.
template <int In, int W>
inline const float* firstLayer(const float* at, const float* a, bool squash, Hidden<W>& h)
{
    const Eigen::Map<const Eigen::Matrix<float, W, In>> w(at);
    h = w * Eigen::Map<const Eigen::Matrix<float, In, 1>>(a) + Eigen::Map<const Hidden<W>>(at + W * In);
    if (squash)
        phiInPlace(h);
    return at + W * In + W;
}

// h := h + phi(Q h + h * (P h) + e) per block, Q before P; returns past the blocks.
template <int W>
inline const float* residualBlocks(const float* at, int blocks, Hidden<W>& h)
{
    using Square = Eigen::Matrix<float, W, W>;
    for (int b = 0; b < blocks; ++b) {
        const Eigen::Map<const Square> q(at);
        const Eigen::Map<const Square> p(at + W * W);
        Hidden<W> z = q * h + h.cwiseProduct(p * h) + Eigen::Map<const Hidden<W>>(at + 2 * W * W);
        phiInPlace(z);
        h += z;
        at += 2 * W * W + W;
    }
    return at;
}

// h := h + phi((A h + alpha) * (B h + beta)) per block; returns past the blocks.
template <int W>
inline const float* productBlocks(const float* at, int blocks, Hidden<W>& h)
{
    using Square = Eigen::Matrix<float, W, W>;
    for (int b = 0; b < blocks; ++b) {
        const Eigen::Map<const Square> a(at);
        const Eigen::Map<const Square> bm(at + W * W + W);
        Hidden<W> z = (a * h + Eigen::Map<const Hidden<W>>(at + W * W))
                          .cwiseProduct(bm * h + Eigen::Map<const Hidden<W>>(at + 2 * W * W + W));
        phiInPlace(z);
        h += z;
        at += 2 * (W * W + W);
    }
    return at;
}

template <int In, int W, int Blocks>
struct OutputNetwork {
    static constexpr int kWeightCount = W * In + W + Blocks * (2 * W * W + W) + W + 1;
    static float evaluate(const float* weights, const float* a)
    {
        Hidden<W> h;
        const float* at = firstLayer<In, W>(weights, a, false, h);
        at = residualBlocks<W>(at, Blocks, h);
        return Eigen::Map<const Hidden<W>>(at).dot(h) + at[W];
    }
};

template <int In, int W, int Blocks, int S>
struct StateNetwork {
    static constexpr int kWeightCount = W * In + W + Blocks * (2 * W * W + W) + S * W + S;
    // state := g * o + d * state, o from the vector a (which may hold the old state).
    static void update(const float* weights, const float* a, const float* decays, const float* gains, float* state)
    {
        Hidden<W> h;
        const float* at = firstLayer<In, W>(weights, a, true, h);
        at = residualBlocks<W>(at, Blocks, h);
        const Eigen::Map<const Eigen::Matrix<float, S, W>> v(at);
        const Eigen::Matrix<float, S, 1> o = v * h + Eigen::Map<const Eigen::Matrix<float, S, 1>>(at + S * W);
        for (int i = 0; i < S; ++i)
            state[i] = gains[i] * o[i] + decays[i] * state[i];
    }
};

template <int In, int W, int Blocks>
struct ShaperNetwork {
    static constexpr int kWeightCount = W * In + W + Blocks * 2 * (W * W + W) + W + 1;
    static float evaluate(const float* weights, const float* a)
    {
        Hidden<W> h;
        const float* at = firstLayer<In, W>(weights, a, true, h);
        at = productBlocks<W>(at, Blocks, h);
        return Eigen::Map<const Hidden<W>>(at).dot(h) + at[W];
    }
};

// One input, two squashed W-wide layers, one output.
template <int W>
struct OffsetNetwork {
    static constexpr int kWeightCount = W + W + W * W + W + W + 1;
    static float evaluate(const float* weights, float x)
    {
        Hidden<W> h;
        const float* at = firstLayer<1, W>(weights, &x, true, h);
        Hidden<W> h2;
        at = firstLayer<W, W>(at, h.data(), true, h2);
        return Eigen::Map<const Hidden<W>>(at).dot(h2) + at[W];
    }
};

} // namespace ovn::sonbrix::dsp::network

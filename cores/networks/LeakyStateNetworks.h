#pragma once
// Leaky-state amplifier networks: an output network and a state network over an n-value input
// vector, with five leaky internal states kept by the owner. The output network is linear up
// to its residual blocks; the state network squashes its input layer, runs three residual
// blocks and moves each state by new s_i = g_i o_i + d_i s_i, whose decays d_i the owner
// adapts to its internal rate. Weight layouts (matrices column by column) are the structs'
// arrays in the order listed. Per sample on the audio thread; nothing allocates.

namespace ovn::sonbrix::dsp::doduvuvi {

constexpr int kLeakyHidden = 8;
constexpr int kLeakyStates = 5;
// Residual block: M (8 x 8), N (8 x 8), bk (8).
constexpr int kResidualBlockWeights = 2 * kLeakyHidden * kLeakyHidden + kLeakyHidden;

// W (8 x n), b (8), two residual blocks, w (8), bo.
template <int N>
struct LeakyOutputNetwork {
    static constexpr int kInputs = N;
    static constexpr int kBlocks = 2;
    static constexpr int kWeightCount = kLeakyHidden * N + kLeakyHidden + kBlocks * kResidualBlockWeights
                                        + kLeakyHidden + 1;
    float weights[kWeightCount] = {};
};

// W (8 x n), b (8), three residual blocks, Wout (5 x 8), bout (5); then the decays and gains
// (set by updateLeakyDecays) and the reference rate of the decays.
template <int N>
struct LeakyStateNetwork {
    static constexpr int kInputs = N;
    static constexpr int kBlocks = 3;
    static constexpr int kWeightCount = kLeakyHidden * N + kLeakyHidden + kBlocks * kResidualBlockWeights
                                        + kLeakyStates * kLeakyHidden + kLeakyStates;
    float weights[kWeightCount] = {};
    float decays[kLeakyStates] = {};
    float gains[kLeakyStates] = {};
    float referenceRate = 96000.0f;
};

float evaluateOutputNetwork(const LeakyOutputNetwork<8>& network, const float* v);
float evaluatePostOutputNetwork(const LeakyOutputNetwork<7>& network, const float* v);
// state (5 floats) := the new state from v and the old state.
void evaluateStateNetwork(const LeakyStateNetwork<8>& network, const float* v, float* state);
void evaluatePostStateNetwork(const LeakyStateNetwork<7>& network, const float* v, float* state);

// d_i = (0.5 tanh(4 t_i) + 0.5)^r and g_i = r for the five decay parameters t.
void updateLeakyDecays(LeakyStateNetwork<8>& network, const float* t, float r);
void updateLeakyDecays(LeakyStateNetwork<7>& network, const float* t, float r);

} // namespace ovn::sonbrix::dsp::doduvuvi

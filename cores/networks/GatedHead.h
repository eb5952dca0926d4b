#pragma once
// Output head of a recurrent amplifier model with an n-value input vector (the model's inputs
// followed by its recurrent state) and 8 hidden units: a = W1 v + b1; z = M a + a * (N a) + b2
// (element-wise product); y = sum of w_i (a_i + phi(z_i)) + c. Weights in this order, every
// matrix column by column: W1 (8 x n), b1 (8), M (8 x 8), N (8 x 8), b2 (8), w (8), c.
// evaluate runs per sample on the audio thread and allocates nothing.

namespace ovn::sonbrix::dsp {

template <int Inputs>
class GatedHead {
public:
    static constexpr int kInputs = Inputs;
    static constexpr int kHidden = 8;
    static constexpr int kWeightCount = kHidden * Inputs + kHidden + 2 * kHidden * kHidden + 2 * kHidden + 1;

    void loadWeights(const float* weights);
    float evaluate(const float* v) const;

    const float* weights() const { return m_weights; }

private:
    alignas(16) float m_weights[kWeightCount] = {};
};

extern template class GatedHead<10>;
extern template class GatedHead<14>;

using GatedHead10x8 = GatedHead<10>;
using GatedHead14x8 = GatedHead<14>;

} // namespace ovn::sonbrix::dsp

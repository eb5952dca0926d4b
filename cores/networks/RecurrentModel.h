#pragma once
// Recurrent amplifier stage with K inputs (the signal and K - 1 conditioning values, such as a
// knob position) and an 8-unit state: an output network over [x, conditioning, state] and a
// gated recurrent cell over [x, conditioning] that moves the state on. Weights in this order
// (matrices column by column): W1 (8 x (K + 8)), b1 (8), W2 (8 x 8), b2 (8), w (8), c, then
// the cell's. process runs per sample on the audio thread and allocates nothing.

#include "cores/networks/GatedRecurrentCell.h"

namespace ovn::sonbrix::dsp {

template <int K>
class RecurrentModel {
public:
    static constexpr int kInputs = K;
    static constexpr int kUnits = 8;
    static constexpr int kHeadWeightCount = kUnits * (K + kUnits) + kUnits + kUnits * kUnits + kUnits + kUnits + 1;
    static constexpr int kCellWeightCount = GatedRecurrentCell<K, kUnits>::kWeightCount;

    void loadWeights(const float* head, const float* cell);
    // y = sum of w_i (a_i + phi(z_i)) + c with a = W1 [x, conditioning, h] + b1 and
    // z = W2 a + b2, from the old state; then the state's step.
    float process(float x);

    // The conditioning inputs 1 .. K-1 (index 0 is the first of them).
    void setConditioning(int index, float value) { m_conditioning[index] = value; }
    float conditioning(int index) const { return m_conditioning[index]; }

    float* state() { return m_state; }
    const float* state() const { return m_state; }
    void clearState();
    const float* headWeights() const { return m_head; }
    const GatedRecurrentCell<K, kUnits>& cell() const { return m_cell; }

private:
    alignas(16) float m_state[kUnits] = {};
    // Padded to whole groups of four.
    alignas(16) float m_conditioning[(K + 3) / 4 * 4] = {};
    alignas(16) float m_head[kHeadWeightCount] = {};
    GatedRecurrentCell<K, kUnits> m_cell;
};

extern template class RecurrentModel<1>;
extern template class RecurrentModel<2>;
extern template class RecurrentModel<3>;

using RecurrentModel1x8 = RecurrentModel<1>;
using RecurrentModel2x8 = RecurrentModel<2>;
using RecurrentModel3x8 = RecurrentModel<3>;

} // namespace ovn::sonbrix::dsp

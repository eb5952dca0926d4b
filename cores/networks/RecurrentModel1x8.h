#pragma once
// One-input recurrent amplifier stage: an output network over the input and an 8-unit state,
// and a gated recurrent cell that moves the state on. Weights in this order (matrices column
// by column): W1 (8 x 9: column 0 weighs the input, columns 1..8 the state), b1 (8), W2
// (8 x 8), b2 (8), w (8), c, then the cell's. process runs per sample on the audio thread and
// allocates nothing.

#include "cores/networks/GatedRecurrentCell.h"

namespace ovn::sonbrix::dsp {

class RecurrentModel1x8 {
public:
    static constexpr int kUnits = 8;
    static constexpr int kHeadWeightCount = 8 * 9 + 8 + 8 * 8 + 8 + 8 + 1;
    static constexpr int kCellWeightCount = GatedRecurrentCell1x8::kWeightCount;

    void loadWeights(const float* head, const float* cell);
    // y from the input and the old state, then the state's step.
    float process(float u);

    float* state() { return m_state; }
    const float* state() const { return m_state; }
    void clearState();
    const float* headWeights() const { return m_head; }
    const GatedRecurrentCell1x8& cell() const { return m_cell; }

private:
    alignas(16) float m_state[kUnits] = {};
    alignas(16) float m_head[kHeadWeightCount] = {};
    GatedRecurrentCell1x8 m_cell;
};

} // namespace ovn::sonbrix::dsp

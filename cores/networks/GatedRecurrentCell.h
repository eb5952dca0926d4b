#pragma once
// Gated recurrent cell with K inputs and H units, the memory of the amplifier cores' networks:
// reset gate r, update gate z and candidate n from the inputs and the old state, new state
// z * h + (1 - z) * n. The weights, copied once from a constant table, are stored in this
// order, every matrix column by column: Wi (3H x K), bi (3H), Wh (3H x H), bh (3H); rows
// 0..H-1 belong to r, H..2H-1 to z, 2H..3H-1 to n. step runs per sample on the audio thread
// and allocates nothing. (The 2x8 and 3x8 cells' tables end with a reference rate that nothing
// reads; loadWeights stops before it.)

#include <cstdint>

namespace ovn::sonbrix::dsp {

template <int K, int H>
class GatedRecurrentCell {
public:
    static constexpr int kInputs = K;
    static constexpr int kUnits = H;
    static constexpr int kRows = 3 * H;
    static constexpr int kWeightCount = kRows * K + kRows + kRows * H + kRows;

    // Copies kWeightCount floats in the order above.
    void loadWeights(const float* weights);
    // newState from the inputs u (K) and the old state (H); newState must not alias state.
    void step(const float* u, const float* state, float* newState) const;

    const float* weights() const { return m_weights; }

private:
    alignas(16) float m_weights[kWeightCount] = {};
};

extern template class GatedRecurrentCell<1, 8>;
extern template class GatedRecurrentCell<2, 8>;
extern template class GatedRecurrentCell<3, 8>;
extern template class GatedRecurrentCell<2, 12>;

using GatedRecurrentCell1x8 = GatedRecurrentCell<1, 8>;
using GatedRecurrentCell2x8 = GatedRecurrentCell<2, 8>;
using GatedRecurrentCell3x8 = GatedRecurrentCell<3, 8>;
using GatedRecurrentCell2x12 = GatedRecurrentCell<2, 12>;

} // namespace ovn::sonbrix::dsp

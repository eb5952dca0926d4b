#include "cores/networks/GatedRecurrentCell.h"

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <algorithm>

namespace ovn::sonbrix::dsp {

template <int K, int H>
void GatedRecurrentCell<K, H>::loadWeights(const float* weights)
{
    std::copy(weights, weights + kWeightCount, m_weights);
}

template <int K, int H>
void GatedRecurrentCell<K, H>::step(const float* u, const float* state, float* newState) const
{
    using Vector = Eigen::Matrix<float, kRows, 1>;
    const float* at = m_weights;
    const Eigen::Map<const Eigen::Matrix<float, kRows, K>> wi(at);
    at += kRows * K;
    const Eigen::Map<const Vector> bi(at);
    at += kRows;
    const Eigen::Map<const Eigen::Matrix<float, kRows, H>> wh(at);
    at += kRows * H;
    const Eigen::Map<const Vector> bh(at);

    const Eigen::Map<const Eigen::Matrix<float, K, 1>> input(u);
    const Eigen::Map<const Eigen::Matrix<float, H, 1>> h(state);
    const Vector fromInput = wi * input + bi;
    const Vector fromState = wh * h + bh;
    for (int i = 0; i < H; ++i) {
        const float r = network::sigma(fromInput[i] + fromState[i]);
        const float z = network::sigma(fromInput[H + i] + fromState[H + i]);
        const float n = network::tanhApprox(fromInput[2 * H + i] + r * fromState[2 * H + i]);
        newState[i] = z * state[i] + (1.0f - z) * n;
    }
}

template class GatedRecurrentCell<1, 8>;
template class GatedRecurrentCell<2, 8>;
template class GatedRecurrentCell<3, 8>;
template class GatedRecurrentCell<2, 12>;

} // namespace ovn::sonbrix::dsp

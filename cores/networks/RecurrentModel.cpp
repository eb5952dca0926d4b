#include "cores/networks/RecurrentModel.h"

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <algorithm>

namespace ovn::sonbrix::dsp {

template <int K>
void RecurrentModel<K>::loadWeights(const float* head, const float* cell)
{
    std::copy(head, head + kHeadWeightCount, m_head);
    m_cell.loadWeights(cell);
}

template <int K>
void RecurrentModel<K>::clearState()
{
    std::fill(m_state, m_state + kUnits, 0.0f);
}

template <int K>
float RecurrentModel<K>::process(float x)
{
    using Vector = Eigen::Matrix<float, kUnits, 1>;
    const float* at = m_head;
    const Eigen::Map<const Eigen::Matrix<float, kUnits, K + kUnits>> w1(at);
    at += kUnits * (K + kUnits);
    const Eigen::Map<const Vector> b1(at);
    at += kUnits;
    const Eigen::Map<const Eigen::Matrix<float, kUnits, kUnits>> w2(at);
    at += kUnits * kUnits;
    const Eigen::Map<const Vector> b2(at);
    at += kUnits;
    const Eigen::Map<const Vector> w(at);
    at += kUnits;
    const float c = *at;

    float inputs[K];
    inputs[0] = x;
    for (int i = 1; i < K; ++i)
        inputs[i] = m_conditioning[i - 1];
    const Eigen::Map<const Vector> h(m_state);
    const Vector a = w1.template leftCols<K>() * Eigen::Map<const Eigen::Matrix<float, K, 1>>(inputs)
                     + w1.template rightCols<kUnits>() * h + b1;
    const Vector z = w2 * a + b2;
    float y = c;
    for (int i = 0; i < kUnits; ++i)
        y += w[i] * (a[i] + network::phi(z[i]));

    float next[kUnits];
    m_cell.step(inputs, m_state, next);
    std::copy(next, next + kUnits, m_state);
    return y;
}

template class RecurrentModel<1>;
template class RecurrentModel<2>;
template class RecurrentModel<3>;

} // namespace ovn::sonbrix::dsp

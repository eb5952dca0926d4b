#include "cores/networks/RecurrentModel1x8.h"

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <algorithm>

namespace ovn::sonbrix::dsp {

void RecurrentModel1x8::loadWeights(const float* head, const float* cell)
{
    std::copy(head, head + kHeadWeightCount, m_head);
    m_cell.loadWeights(cell);
}

void RecurrentModel1x8::clearState() { std::fill(m_state, m_state + kUnits, 0.0f); }

float RecurrentModel1x8::process(float u)
{
    using Vector = Eigen::Matrix<float, kUnits, 1>;
    const float* at = m_head;
    const Eigen::Map<const Eigen::Matrix<float, kUnits, kUnits + 1>> w1(at);
    at += kUnits * (kUnits + 1);
    const Eigen::Map<const Vector> b1(at);
    at += kUnits;
    const Eigen::Map<const Eigen::Matrix<float, kUnits, kUnits>> w2(at);
    at += kUnits * kUnits;
    const Eigen::Map<const Vector> b2(at);
    at += kUnits;
    const Eigen::Map<const Vector> w(at);
    at += kUnits;
    const float c = *at;

    const Eigen::Map<const Vector> h(m_state);
    const Vector a = w1.col(0) * u + w1.rightCols<kUnits>() * h + b1;
    const Vector z = w2 * a + b2;
    float y = c;
    for (int i = 0; i < kUnits; ++i)
        y += w[i] * (a[i] + network::phi(z[i]));

    float next[kUnits];
    m_cell.step(&u, m_state, next);
    std::copy(next, next + kUnits, m_state);
    return y;
}

} // namespace ovn::sonbrix::dsp

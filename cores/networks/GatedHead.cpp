#include "cores/networks/GatedHead.h"

#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <algorithm>

namespace ovn::sonbrix::dsp {

template <int Inputs>
void GatedHead<Inputs>::loadWeights(const float* weights)
{
    std::copy(weights, weights + kWeightCount, m_weights);
}

template <int Inputs>
float GatedHead<Inputs>::evaluate(const float* v) const
{
    using Vector = Eigen::Matrix<float, kHidden, 1>;
    using Square = Eigen::Matrix<float, kHidden, kHidden>;
    const float* at = m_weights;
    const Eigen::Map<const Eigen::Matrix<float, kHidden, Inputs>> w1(at);
    at += kHidden * Inputs;
    const Eigen::Map<const Vector> b1(at);
    at += kHidden;
    const Eigen::Map<const Square> m(at);
    at += kHidden * kHidden;
    const Eigen::Map<const Square> n(at);
    at += kHidden * kHidden;
    const Eigen::Map<const Vector> b2(at);
    at += kHidden;
    const Eigen::Map<const Vector> w(at);
    at += kHidden;
    const float c = *at;

    const Vector a = w1 * Eigen::Map<const Eigen::Matrix<float, Inputs, 1>>(v) + b1;
    const Vector z = m * a + a.cwiseProduct(n * a) + b2;
    float y = c;
    for (int i = 0; i < kHidden; ++i)
        y += w[i] * (a[i] + network::phi(z[i]));
    return y;
}

template class GatedHead<10>;
template class GatedHead<14>;

} // namespace ovn::sonbrix::dsp

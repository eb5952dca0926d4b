#include "cores/tonestacks/ToneStackCircuit3.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace ovn::sonbrix::dsp {

namespace {

using Matrix3 = Eigen::Matrix<float, 3, 3>;
using Vector3 = Eigen::Matrix<float, 3, 1>;

constexpr float kInverseCoupling = 45454545.45454546f;       // 1 / 22 nF
constexpr float kInverseCouplingAndTreble = 2045454545.4545453f; // 1 / 500 pF + 1 / 22 nF

float limited(float pot) { return std::clamp(pot, ToneStackCircuit3::kPotMinimum, ToneStackCircuit3::kPotMaximum); }

} // namespace

float ToneStackCircuit3::bassTaper(float knob) { return 0.5684f * std::tanh(1.0082f * knob - 1.3423f) + 0.4941f; }
float ToneStackCircuit3::middleTaper(float knob) { return 0.7175f * std::tanh(1.7518f * knob - 0.9761f) + 0.5448f; }
float ToneStackCircuit3::trebleTaper(float knob) { return 0.5864f * std::tanh(2.1793f * knob - 1.0351f) + 0.4426f; }

ToneStackCircuit3::ToneStackCircuit3()
{
    Eigen::Map<Matrix3> s(m_s);
    s << kInverseCoupling, 0.0f, -kInverseCoupling,
         0.0f, -kInverseCouplingAndTreble, kInverseCoupling,
         kInverseCoupling, kInverseCoupling, -2.0f * kInverseCoupling;
    setPots(bassTaper(0.5f), middleTaper(0.5f), trebleTaper(0.5f));
    updateMatrices();
}

void ToneStackCircuit3::setPots(float bass, float middle, float treble)
{
    m_bass = limited(bass);
    m_middle = limited(middle);
    m_treble = limited(treble);
}

void ToneStackCircuit3::updateMatrices()
{
    const float rm = kMiddlePot * m_middle;
    const float rlm = kBassPot * m_bass + kMiddlePot * (1.0f - m_middle);
    const float h = 1.0f / (kTreblePot * kSlopeResistor + kTreblePot * rm + rm * kSlopeResistor);
    Eigen::Map<Matrix3> e(m_e);
    e << (kTreblePot + kSlopeResistor) * h, -kSlopeResistor * h, 0.0f,
         kSlopeResistor * h, -(kSlopeResistor + rm) * h, 0.0f,
         0.0f, 0.0f, -1.0f / rlm;
    m_outputWeights[0] = rm;
    m_outputWeights[1] = kTreblePot * m_treble;
    m_outputWeights[2] = rlm;
    Eigen::Map<Matrix3> a(m_a);
    a = e * Eigen::Map<const Matrix3>(m_s);
    const float halfPeriod = 0.5f * m_period;
    Eigen::Map<Matrix3> q(m_q);
    q = Matrix3::Identity() - halfPeriod * a;
    // (I + T/2 A)^-1 by cofactors.
    const Matrix3 p = Matrix3::Identity() + halfPeriod * a;
    Matrix3 cofactors;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
            cofactors(r, c) = p(r0, c0) * p(r1, c1) - p(r0, c1) * p(r1, c0);
        }
    const float determinant = p(0, 0) * cofactors(0, 0) + p(0, 1) * cofactors(0, 1) + p(0, 2) * cofactors(0, 2);
    Eigen::Map<Matrix3> pInverse(m_pInverse);
    pInverse = cofactors.transpose() / determinant;
}

float ToneStackCircuit3::process(float in)
{
    Eigen::Map<Vector3> x(m_x);
    const float y = kOutputScale * Eigen::Map<const Vector3>(m_outputWeights).dot(x);
    const float d = in - m_previousInput;
    m_previousInput = in;
    const Vector3 next = Eigen::Map<const Matrix3>(m_pInverse)
                         * (Eigen::Map<const Matrix3>(m_q) * x - Eigen::Map<const Matrix3>(m_e).col(0) * d);
    x = next;
    return y;
}

void ToneStackCircuit3::clear()
{
    std::fill(m_x, m_x + 3, 0.0f);
    m_previousInput = 0.0f;
}

} // namespace ovn::sonbrix::dsp

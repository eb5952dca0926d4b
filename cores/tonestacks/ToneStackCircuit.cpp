#include "cores/tonestacks/ToneStackCircuit.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>

namespace ovn::sonbrix::dsp {

namespace {

using Matrix5 = Eigen::Matrix<double, 5, 5>;
using Vector5 = Eigen::Matrix<double, 5, 1>;

constexpr double kInverseCoupling = 45454545.45454546;         // 1 / 22 nF
constexpr double kInverseCouplingAndTreble = 2045454545.4545453; // 1 / 500 pF + 1 / 22 nF
constexpr double kInverseMaster = 21276595744.68085;           // 1 / 47 pF

double limited(double pot) { return std::clamp(pot, ToneStackCircuit::kPotMinimum, ToneStackCircuit::kPotMaximum); }

} // namespace

double ToneStackCircuit::bassTaper(double knob) { return limited(0.566 * std::tanh(4.4 * knob - 3.38) + 0.564); }
double ToneStackCircuit::middleTaper(double knob) { return limited(0.701 * std::tanh(1.79 * knob - 0.919) + 0.508); }

ToneStackCircuit::ToneStackCircuit()
{
    Eigen::Map<Matrix5> s(m_s);
    const double c = kInverseCoupling;
    s << c, 0.0, -c, 0.0, 0.0,
         0.0, -kInverseCouplingAndTreble, c, 0.0, 0.0,
         c, c, -2.0 * c, 0.0, 0.0,
         0.0, 0.0, 0.0, -kInverseMaster, kInverseMaster,
         0.0, 0.0, 0.0, kInverseMaster, -kInverseMaster;
    updateMatrices();
    setPots(bassTaper(0.5), middleTaper(0.5), trebleTaper(0.5), masterTaper(0.5));
    updateMatrices();
}

void ToneStackCircuit::setPots(double bass, double middle, double treble, double master)
{
    m_pots[0] = limited(bass);
    m_pots[1] = limited(middle);
    m_pots[2] = limited(treble);
    m_pots[3] = limited(master);
}

void ToneStackCircuit::updateMatrices()
{
    const double rb = 1e6 * m_pots[0] + 25000.0 * (1.0 - m_pots[1]);
    const double rm = 25000.0 * m_pots[1];
    const double rt1 = 250000.0 * m_pots[2];
    const double rt2 = 250000.0 * (1.0 - m_pots[2]);
    const double d = 2e6 * rt1 * rm * rt2 + 1e12 * rt1 * rm + 9.5e10 * rt1 * rt2 + 1.095e12 * rm * rt2
                     + 4.75e16 * (rt1 + rm + rt2);
    const double u = 2e6 * rt1 * rm + 9.5e10 * (rt1 + rm);
    const double v = u + 2e6 * rm * rt2;
    const double w = v + 9.5e10 * rt2;
    const double e44 = -(rt1 * rm * rt2 + 1e6 * rt1 * rm + 47500.0 * rt1 * rt2 + 1047500.0 * rm * rt2
                         + 4.75e10 * (rt1 + rm + rt2));
    Eigen::Map<Matrix5> e(m_e);
    e << (v + 2e6 * rt1 * rt2 + 1e12 * rt1 + 1e12 * rt2 + 4.75e16), -(u + 4.75e16), -v, -v, -v / 2.0,
         (u + 4.75e16), -(u + 1e12 * rm + 4.75e16), -u, -u, -u / 2.0,
         v, -u, -w, -w, -w / 2.0,
         v, -u, -w, -w, -w / 2.0,
         v / 2.0, -u / 2.0, -w / 2.0, -w / 2.0, e44;
    e /= d;
    e(2, 2) -= 1.0 / rb;
    std::fill(m_outputWeights, m_outputWeights + 5, 0.0);
    m_outputWeights[4] = m_pots[3] * 1e6;

    Eigen::Map<Matrix5> a(m_a);
    a = e * Eigen::Map<const Matrix5>(m_s);
    const double halfPeriod = 0.5 * m_period;
    Eigen::Map<Matrix5> q(m_q);
    q = Matrix5::Identity() - halfPeriod * a;
    Eigen::Map<Matrix5> p(m_p);
    p = Matrix5::Identity() + halfPeriod * a;
    Eigen::Map<Matrix5> pInverse(m_pInverse);
    pInverse = Eigen::PartialPivLU<Matrix5>(Matrix5(p)).solve(Matrix5::Identity());
}

double ToneStackCircuit::process(double in)
{
    Eigen::Map<Vector5> x(m_x);
    const double y = kOutputScale * Eigen::Map<const Vector5>(m_outputWeights).dot(x);
    const double d = in - m_previousInput;
    m_previousInput = in;
    const Vector5 next = Eigen::Map<const Matrix5>(m_pInverse)
                         * (Eigen::Map<const Matrix5>(m_q) * x - Eigen::Map<const Matrix5>(m_e).col(0) * d);
    x = next;
    return y;
}

void ToneStackCircuit::reset()
{
    std::fill(m_x, m_x + 5, 0.0);
    m_previousInput = 0.0;
    std::fill(m_e, m_e + 25, 0.0);
    std::fill(m_a, m_a + 25, 0.0);
    std::fill(m_q, m_q + 25, 0.0);
    std::fill(m_p, m_p + 25, 0.0);
    std::fill(m_pInverse, m_pInverse + 25, 0.0);
    updateMatrices();
}

} // namespace ovn::sonbrix::dsp

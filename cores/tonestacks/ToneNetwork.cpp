#include "cores/tonestacks/ToneNetwork.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovn::sonbrix::dsp::devozivarev {

namespace {

// Node values that decay towards 0 (Vb always does) are set to 0 long before they reach the
// subnormal range, where arithmetic is slow.
double flushTiny(double v) { return std::fabs(v) < 1e-30 ? 0.0 : v; }

} // namespace

ToneNetwork::ToneNetwork() { recompute(); }

void ToneNetwork::prepare(double rate)
{
    m_rate = rate;
    m_h = 2.0 * rate;
    m_sa = m_sb = m_sc = m_sd = m_yp = m_up = 0.0;
    setPositions(m_pb, m_pt);
}

void ToneNetwork::setPositions(double bass, double treble)
{
    m_pb = std::clamp(bass, kMinPosition, kMaxPosition);
    m_pt = std::clamp(treble, kMinPosition, kMaxPosition);
    recompute();
}

void ToneNetwork::recompute()
{
    m_Ra1 = (1.0 - m_pb) * 50000.0 + 22000.0;
    m_Ra2 = 50000.0 * m_pb;
    m_Rb1 = (1.0 - m_pt) * 50000.0 + 5600.0;
    m_Rb2 = m_pt * 50000.0 + 5600.0;
    m_m = kR1 / m_Ra1;
    m_l = kR1 * m_h * kC1;
    m_g1 = m_h * kC1;
    m_g2 = m_h * kC2;
    m_k = m_Rb1 / m_Rb2;
    m_invRa1 = 1.0 / m_Ra1;
    m_invRa2 = 1.0 / m_Ra2;
    m_invR3 = 1.0 / kR3;
    m_invR4 = 1.0 / kR4;
    m_invRb2 = 1.0 / m_Rb2;

    double j[5][5] = {
        {1.0 + m_m + m_l, -m_m, -m_l, 0.0, 0.0},
        {m_invRa1, -(m_invRa1 + m_invRa2 + m_invR3), m_invRa2, 0.0, 0.0},
        {-m_g1, -m_invRa2, m_g1 + m_invRa2 + m_invR4, 0.0, -m_invR4},
        {0.0, m_invR3, 0.0, m_g2, 0.0},
        {0.0, 0.0, 0.0, 1.0 + m_k + m_Rb1 * m_g2, -m_k},
    };
    // Gauss-Jordan with partial pivoting; the clamped pots keep the matrix regular.
    double inv[5][5] = {};
    for (int i = 0; i < 5; ++i)
        inv[i][i] = 1.0;
    for (int c = 0; c < 5; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 5; ++r)
            if (std::fabs(j[r][c]) > std::fabs(j[pivot][c]))
                pivot = r;
        if (pivot != c) {
            std::swap(j[pivot], j[c]);
            std::swap(inv[pivot], inv[c]);
        }
        const double scale = 1.0 / j[c][c];
        for (int k = 0; k < 5; ++k) {
            j[c][k] *= scale;
            inv[c][k] *= scale;
        }
        for (int r = 0; r < 5; ++r) {
            if (r == c || j[r][c] == 0.0)
                continue;
            const double f = j[r][c];
            for (int k = 0; k < 5; ++k) {
                j[r][k] -= f * j[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            m_N[r][c] = inv[r][c];
}

double ToneNetwork::process(double u)
{
    const double sigma = u + m_up;
    const double a[5] = {
        sigma - (1.0 + m_m - m_l) * m_sa + m_m * m_sb - m_l * m_sc,
        -m_sa * m_invRa1 + (m_invRa1 + m_invRa2 + m_invR3) * m_sb - m_sc * m_invRa2,
        -m_g1 * m_sa + m_sb * m_invRa2 - (m_invRa2 + m_invR4 - m_g1) * m_sc + m_yp * m_invR4,
        -m_sb * m_invR3 + m_g2 * m_sd,
        sigma + (1.0 + m_k - m_g2) * m_sd + m_k * m_yp,
    };
    double x[5];
    for (int r = 0; r < 5; ++r)
        x[r] = m_N[r][0] * a[0] + m_N[r][1] * a[1] + m_N[r][2] * a[2] + m_N[r][3] * a[3] + m_N[r][4] * a[4];
    m_sa = flushTiny(x[0]);
    m_sb = flushTiny(x[1]);
    m_sc = flushTiny(x[2]);
    m_sd = flushTiny(x[3]);
    m_yp = flushTiny(x[4]);
    m_up = u;
    return x[4];
}

double ToneNetwork::settle(double u)
{
    const double i = u / (kR1 + m_Ra1);
    m_sa = m_Ra1 * i;
    m_sb = 0.0;
    m_sc = -m_Ra2 * i;
    m_yp = m_sc - kR4 * i;
    m_sd = (u + m_k * m_yp) / ((1.0 + m_Rb1) * m_rate * kC2);
    m_up = u;
    return process(u);
}

} // namespace ovn::sonbrix::dsp::devozivarev

#pragma once
// Bass/treble tone control of the bass-amp core: a passive circuit with two capacitors and two
// potentiometers, discretised with the trapezoidal rule and solved per sample as a linear
// system of five values (four nodes and the output) in double precision. The solution matrix
// is the exact inverse of the system matrix, recomputed whenever a pot or the rate changes.
//
// Threads: prepare, setPositions, process and settle run on the audio thread (or while the
// owner does not process); nothing allocates.

#include <array>

namespace ovn::sonbrix::dsp::devozivarev {

class ToneNetwork {
public:
    static constexpr double kR1 = 5600.0;
    static constexpr double kR3 = 47000.0;
    static constexpr double kR4 = 5600.0;
    static constexpr double kC1 = 1e-7;
    static constexpr double kC2 = 2.2e-9;
    static constexpr double kMinPosition = 0.001;
    static constexpr double kMaxPosition = 0.999;

    ToneNetwork();

    // Rate terms, cleared state, coefficients for the stored positions.
    void prepare(double rate);
    // Both positions clamped to [0.001, 0.999]; recomputes the pots, the terms and the inverse.
    void setPositions(double bass, double treble);
    double process(double u);
    // Loads the steady state for the constant input u and returns one update's output.
    double settle(double u);

    double bassPosition() const { return m_pb; }
    double treblePosition() const { return m_pt; }
    // Node values Va, Vb, Vc, Vd and the output of the last update.
    std::array<double, 5> state() const { return {m_sa, m_sb, m_sc, m_sd, m_yp}; }

private:
    void recompute();

    double m_pb = 0.5;
    double m_pt = 0.5;
    double m_rate = 1.0;
    double m_h = 2.0;
    double m_Ra1 = 0.0, m_Ra2 = 0.0, m_Rb1 = 0.0, m_Rb2 = 0.0;
    double m_m = 0.0, m_l = 0.0, m_g1 = 0.0, m_g2 = 0.0, m_k = 0.0;
    double m_invRa1 = 0.0, m_invRa2 = 0.0, m_invR3 = 1.0 / kR3, m_invR4 = 1.0 / kR4, m_invRb2 = 0.0;
    double m_N[5][5] = {};
    double m_sa = 0.0, m_sb = 0.0, m_sc = 0.0, m_sd = 0.0, m_yp = 0.0, m_up = 0.0;
};

} // namespace ovn::sonbrix::dsp::devozivarev

#pragma once
// Passive bass/middle/treble tone stack with a master volume pot and a 47 pF capacitor, as a
// five-state linear circuit in double precision: the pot resistances give the input matrix E
// in closed form, the capacitors the coupling matrix S, and the continuous model
// dx/dt = -E S x - E e du/dt is discretised with the trapezoidal rule. The discrete matrices
// are rebuilt only when a pot moves (setPots, then updateMatrices). Audio thread of the owning
// core (or its preparing thread); allocates nothing.

namespace ovn::sonbrix::dsp {

class ToneStackCircuit {
public:
    static constexpr int kStates = 5;
    static constexpr double kOutputScale = 1.7779136896133423;
    static constexpr double kPotMinimum = 1e-10;
    static constexpr double kPotMaximum = 0.9999999999;

    // Knob 0..1 to pot position, limited: bass and master share one law, middle and treble
    // another.
    static double bassTaper(double knob);
    static double middleTaper(double knob);
    static double trebleTaper(double knob) { return middleTaper(knob); }
    static double masterTaper(double knob) { return bassTaper(knob); }

    ToneStackCircuit();

    void setSamplePeriod(double seconds) { m_period = seconds; }
    // Pot positions, limited to 1e-10 .. 0.9999999999. Follow with updateMatrices.
    void setPots(double bass, double middle, double treble, double master);
    void updateMatrices();
    // One sample: the output from the state before it, then the state's step.
    double process(double in);
    // Silence: state, previous input and the matrices cleared, then rebuilt.
    void reset();

    double pot(int i) const { return m_pots[i]; }
    // Column-major 5x5 matrices (tests).
    const double* inputMatrix() const { return m_e; }
    const double* state() const { return m_x; }

private:
    double m_period = 1.0;
    double m_pots[4] = {0.5, 0.5, 0.5, 0.5};
    double m_e[25] = {};
    double m_s[25] = {};
    double m_outputWeights[5] = {};
    double m_a[25] = {};
    double m_q[25] = {};
    double m_p[25] = {};
    double m_pInverse[25] = {};
    double m_x[5] = {};
    double m_previousInput = 0.0;
};

} // namespace ovn::sonbrix::dsp

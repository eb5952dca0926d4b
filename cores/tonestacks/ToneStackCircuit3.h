#pragma once
// Passive bass/middle/treble tone stack as a three-state linear circuit, in single precision:
// the pot resistances give the input matrix E in closed form, the capacitors the coupling
// matrix S, and the continuous model dx/dt = -E S x - E e du/dt is discretised with the
// trapezoidal rule. The discrete matrices are rebuilt only when a pot moves (setPots, then
// updateMatrices). Everything runs on the audio thread of the owning core (or its preparing
// thread) and allocates nothing.

namespace ovn::sonbrix::dsp {

class ToneStackCircuit3 {
public:
    static constexpr int kStates = 3;
    static constexpr float kTreblePot = 266000.0f;
    static constexpr float kBassPot = 1080000.0f;
    static constexpr float kMiddlePot = 25800.0f;
    static constexpr float kSlopeResistor = 33000.0f;
    static constexpr float kOutputScale = 1.7779137f;
    static constexpr float kPotMinimum = 1e-10f;
    static constexpr float kPotMaximum = 1.0f;

    // Knob 0..1 to pot position (before the limits).
    static float bassTaper(float knob);
    static float middleTaper(float knob);
    static float trebleTaper(float knob);

    ToneStackCircuit3();

    void setSamplePeriod(float seconds) { m_period = seconds; }
    // Pot positions, limited to 1e-10 .. 1. Follow with updateMatrices.
    void setPots(float bass, float middle, float treble);
    void updateMatrices();
    // One sample: the output from the state before it, then the state's step.
    float process(float in);
    // Silence: state and previous input 0 (the matrices stay).
    void clear();

    float bassPot() const { return m_bass; }
    float middlePot() const { return m_middle; }
    float treblePot() const { return m_treble; }
    // Column-major 3x3 matrices (tests).
    const float* inputMatrix() const { return m_e; }
    const float* stateMatrix() const { return m_a; }
    const float* state() const { return m_x; }

private:
    float m_period = 1.0f;
    float m_bass = 0.5f;
    float m_middle = 0.5f;
    float m_treble = 0.5f;
    float m_e[9] = {};
    float m_s[9] = {};
    float m_outputWeights[3] = {};
    float m_a[9] = {};
    float m_q[9] = {};
    float m_pInverse[9] = {};
    float m_x[3] = {};
    float m_previousInput = 0.0f;
};

} // namespace ovn::sonbrix::dsp

#pragma once
// Two-input recurrent amplifier stage with a 12-unit state: the signal and one conditioning
// value (a knob) feed a 14x8 gated output head, [signal, conditioning] feed the 2x12 gated
// cell that moves the state on; both see the old state. Per sample on the audio thread; no
// allocation.

#include "cores/networks/GatedHead.h"
#include "cores/networks/GatedRecurrentCell.h"

namespace ovn::sonbrix::dsp {

class GatedModel2x12 {
public:
    static constexpr int kUnits = 12;

    void loadWeights(const float* head, const float* cell);
    float process(float u);

    void setConditioning(float value) { m_conditioning = value; }
    float conditioning() const { return m_conditioning; }
    float* state() { return m_state; }
    const float* state() const { return m_state; }
    void clearState();
    const GatedHead14x8& head() const { return m_head; }
    const GatedRecurrentCell2x12& cell() const { return m_cell; }

private:
    alignas(16) float m_state[kUnits] = {};
    float m_conditioning = 0.5f;
    GatedHead14x8 m_head;
    GatedRecurrentCell2x12 m_cell;
};

} // namespace ovn::sonbrix::dsp

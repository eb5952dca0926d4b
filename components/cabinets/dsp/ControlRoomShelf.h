#pragma once
// The two-band shelving equaliser the control room runs offline over its rendered response:
// a low shelf and a high shelf (second-order, shelf slope 1) over two channels, in place,
// with the normalised controls of the rack's shelving equaliser (gains 40x - 20 dB, corners
// on the MIDI-note scale). Used only on the thread that renders; the filter memory is cleared
// only by reset.

#include <cstdint>

namespace OVN::DSP {

class ControlRoomShelf {
public:
    void prepare(float sampleRate);
    void reset();
    void setVolume(float x);
    void setGain_1(float x);
    void setGain_2(float x);
    void setFreq_1(float x);
    void setFreq_2(float x);
    void setOn(bool on) { m_on = on; }
    // In place over both channels.
    void process(float* left, float* right, int32_t frames);

    float lowFrequency() const { return m_lowHz; }
    float highFrequency() const { return m_highHz; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        float run(int channel, float x);
    };
    void design();

    float m_rate = 96000.0f;
    float m_volumeDb = 0.0f;
    float m_lowDb = 0.0f, m_highDb = 0.0f;
    float m_lowHz = 349.2f, m_highHz = 1975.5f;
    bool m_on = false;
    Biquad m_low, m_high;
};

} // namespace OVN::DSP

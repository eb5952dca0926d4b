#pragma once
// The amplifier models' four-times oversampling: a Catmull-Rom upsampler from the host
// input history and a 16-tap decimator over the most recent internal samples. Audio thread.

#include <cstring>

namespace OVN::DSP {

class AmpOversampler {
public:
    static constexpr int kFactor = 4;
    static constexpr int kTaps = 16;

    AmpOversampler() { setInputGain(1.0f); }

    // The upsampler's weights carry the model's input gain where the model applies it here.
    void setInputGain(float gain)
    {
        for (int k = 0; k < kFactor; ++k)
            for (int j = 0; j < 4; ++j)
                m_weights[k][j] = kCatmullRom[k][j] * gain;
    }

    void reset()
    {
        std::memset(m_history, 0, sizeof m_history);
        std::memset(m_outputs, 0, sizeof m_outputs);
    }

    // x becomes the newest input; u receives the four internal samples between the second
    // and third newest inputs (one host sample of latency, plus the cubic's look-ahead).
    void upsample(float x, float u[kFactor])
    {
        m_history[0] = x;
        for (int k = 0; k < kFactor; ++k)
            u[k] = m_weights[k][0] * m_history[0] + m_weights[k][1] * m_history[1] +
                   m_weights[k][2] * m_history[2] + m_weights[k][3] * m_history[3];
    }
    // Stores sub-sample k's output.
    void store(int k, float y) { m_outputs[kFactor - 1 - k] = y; }
    // After the four sub-samples: the host-rate output; shifts both histories.
    float decimate()
    {
        float sum = 0.0f;
        for (int i = 0; i < kTaps; ++i)
            sum += kDecimator[i] * m_outputs[i];
        std::memmove(m_outputs + kFactor, m_outputs, sizeof(float) * (kTaps - kFactor));
        m_history[3] = m_history[2];
        m_history[2] = m_history[1];
        m_history[1] = m_history[0];
        return sum;
    }

    static constexpr float kCatmullRom[kFactor][4] = {
        {-0.0234375f, 0.2265625f, 0.8671875f, -0.0703125f},
        {-0.0625f, 0.5625f, 0.5625f, -0.0625f},
        {-0.0703125f, 0.8671875f, 0.2265625f, -0.0234375f},
        {0.0f, 1.0f, 0.0f, 0.0f},
    };
    static constexpr float kDecimator[kTaps] = {
        -6 / 1024.0f,  -16 / 1024.0f, -18 / 1024.0f, 0.0f,          58 / 1024.0f, 144 / 1024.0f,
        222 / 1024.0f, 256 / 1024.0f, 222 / 1024.0f, 144 / 1024.0f, 58 / 1024.0f, 0.0f,
        -18 / 1024.0f, -16 / 1024.0f, -6 / 1024.0f,  0.0f,
    };

private:
    float m_weights[kFactor][4]{};
    float m_history[4]{};       // newest first
    float m_outputs[kTaps]{};   // newest first
};

} // namespace OVN::DSP

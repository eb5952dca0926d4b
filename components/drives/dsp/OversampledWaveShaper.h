#pragma once
// The clipping stage of the drive effects: a static transfer curve read from a wave-shaping
// table at four times the sample rate, so that the harmonics it makes alias less. Each input
// sample is interpolated (Catmull-Rom) to four sub-samples between the two samples before it,
// each sub-sample is looked up in the table, and a 16-tap linear-phase FIR decimates the 4x
// stream back to one output sample; the result lags the input by 2.75 samples. Set up on the
// thread that initialises the owning effect; process and reset run on the audio thread and
// allocate nothing.

#include "dsp/amps/tables/TableBase.h"

namespace OVN::DSP {

class OversampledWaveShaper {
public:
    // Catmull-Rom weights for the history (newest sample first) at 0, 0.25, 0.5 and 0.75
    // samples back from the sample before the newest one.
    static constexpr float kRows[4][4] = {
        {0.0f, 1.0f, 0.0f, 0.0f},
        {-0.0703125f, 0.8671875f, 0.2265625f, -0.0234375f},
        {-0.0625f, 0.5625f, 0.5625f, -0.0625f},
        {-0.0234375f, 0.2265625f, 0.8671875f, -0.0703125f},
    };
    // Decimation taps for the shaped sub-sample vectors, newest vector first; read as one
    // sequence from the newest sub-sample they are the Catmull-Rom kernel at quarter-sample
    // spacing divided by four (they sum to 1).
    static constexpr float kTaps[4][4] = {
        {-0.005859375f, -0.015625f, -0.017578125f, 0.0f},
        {0.056640625f, 0.140625f, 0.216796875f, 0.25f},
        {0.216796875f, 0.140625f, 0.056640625f, -0.0f},
        {-0.017578125f, -0.015625f, -0.005859375f, 0.0f},
    };

    // Takes the table's pairs, index limits and fractional operating point; the table must
    // have found its operating point and outlive the shaper's use of it.
    void setTable(const WaveShapingTables::TableBase& table);
    // Clears the input and shaped histories.
    void reset();

    // One base-rate sample: z is the pre-shaper value in table positions relative to the
    // operating point (0 at rest yields 0). Values beyond the table continue its end segment.
    float process(float z)
    {
        m_history[0] = z;
        float shaped[4];
        for (int k = 0; k < 4; ++k) {
            const float y = kRows[k][0] * m_history[0] + kRows[k][1] * m_history[1] + kRows[k][2] * m_history[2]
                            + kRows[k][3] * m_history[3] + m_bias;
            shaped[k] = lookup(y);
        }
        for (int j = 3; j > 0; --j)
            for (int l = 0; l < 4; ++l)
                m_shaped[j][l] = m_shaped[j - 1][l];
        float out = 0.0f;
        for (int l = 0; l < 4; ++l)
            m_shaped[0][l] = shaped[l];
        for (int j = 0; j < 4; ++j)
            for (int l = 0; l < 4; ++l)
                out += kTaps[j][l] * m_shaped[j][l];
        m_history[3] = m_history[2];
        m_history[2] = m_history[1];
        m_history[1] = m_history[0];
        return out;
    }

    // The table value at position y relative to the operating point, the end segments
    // extended as straight lines (the clamp bounds only the index).
    float lookup(float y) const
    {
        // Written so that a NaN lands on the low limit instead of an undefined conversion.
        const float above = y > m_low ? y : m_low;
        const float clamped = above < m_high ? above : m_high;
        const int index = static_cast<int>(clamped - m_low);
        const float fraction = y - (static_cast<float>(index) + m_low);
        const WaveShapingTables::TableBase::Entry& pair = m_pairs[index];
        return pair.value + fraction * pair.slope;
    }

    float lowLimit() const { return m_low; }
    float highLimit() const { return m_high; }
    float bias() const { return m_bias; }
    bool hasTable() const { return m_pairs != nullptr; }

private:
    const WaveShapingTables::TableBase::Entry* m_pairs = nullptr;
    float m_low = 0.0f;
    float m_high = 0.0f;
    float m_bias = 0.0f;
    // Pre-shaper samples, newest first.
    alignas(16) float m_history[4]{};
    // The last four vectors of shaped sub-samples, newest first; lane 0 the latest.
    alignas(16) float m_shaped[4][4]{};
};

} // namespace OVN::DSP

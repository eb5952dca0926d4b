#pragma once
// Base of the wave-shaping stage tables: a tube stage's transfer curve turned into a lookup
// buffer of {value, slope} pairs around the stage's operating point. Built and solved on the
// thread that initialises the owning model; read-only on the audio thread afterwards.

#include <cstdint>

namespace OVN::DSP::WaveShapingTables {

class TableBase {
public:
    struct Entry {
        float value; // curve value minus the rest output
        float slope; // difference to the next entry
    };

    explicit TableBase(uint32_t entryCount);
    TableBase(const TableBase&) = delete;
    TableBase& operator=(const TableBase&) = delete;
    virtual ~TableBase();

    // The class's raw transfer curve: entryCount() doubles, shared by every instance.
    virtual const double* curve() const = 0;

    // Finds the rest output for a bias position (fraction of the table), an input gain and a
    // feedback factor, then fills the lookup buffer relative to it so that the stage outputs
    // 0 at rest. With solve false the rest output is 0 (power tubes: absolute current).
    void findOperatingPoint(bool solve, float biasPosition, float inputGain, float feedbackFactor,
                            bool useFeedback);

    uint32_t entryCount() const { return m_entryCount; }
    int32_t centreIndex() const { return m_centreIndex; }
    float fractionalOffset() const { return m_fractionalOffset; }
    float inputScale() const { return m_inputScale; }
    float feedbackScale() const { return m_feedbackScale; }
    float restOutput() const { return m_restOutput; }
    const Entry* data() const { return m_data; }

private:
    uint32_t m_entryCount;
    int32_t m_centreIndex = 0;
    float m_fractionalOffset = 0.0f;
    float m_inputScale = 0.0f;
    float m_feedbackScale = 0.0f;
    float m_restOutput = 0.0f;
    Entry* m_data;
};

} // namespace OVN::DSP::WaveShapingTables

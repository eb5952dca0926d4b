#include "components/drives/dsp/OversampledWaveShaper.h"

namespace OVN::DSP {

void OversampledWaveShaper::setTable(const WaveShapingTables::TableBase& table)
{
    const auto centre = static_cast<float>(table.centreIndex());
    m_pairs = table.data();
    m_low = -centre;
    m_high = static_cast<float>(table.entryCount() - 1) - centre;
    m_bias = table.fractionalOffset();
}

void OversampledWaveShaper::reset()
{
    for (float& h : m_history)
        h = 0.0f;
    for (auto& vector : m_shaped)
        for (float& s : vector)
            s = 0.0f;
}

} // namespace OVN::DSP

#include "engine/gain/DecibelGainTable.h"

#include <cmath>

namespace OVN::DSP {

namespace {

float gainAt(int32_t index) {
    return float(std::exp2(double(index) / DecibelGainTable::kStepsPerDoubling + DecibelGainTable::kLowestExponent));
}

// Fills the shared table while the module loads, before any component can use it.
const DecibelGainTable& g_loadTimeTable = DecibelGainTable::shared();

} // namespace

DecibelGainTable::DecibelGainTable() {
    m_entries[0].value = gainAt(0);
    for (int32_t i = 1; i <= kLastIndex; ++i) {
        m_entries[std::size_t(i)].value = gainAt(i);
        m_entries[std::size_t(i - 1)].delta = m_entries[std::size_t(i)].value - m_entries[std::size_t(i - 1)].value;
    }
    m_entries[kLastIndex].delta = 0.0f;
}

const DecibelGainTable& DecibelGainTable::shared() {
    static const DecibelGainTable table;
    return table;
}

} // namespace OVN::DSP

#include "dsp/amps/tables/TableBase.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP::WaveShapingTables {

TableBase::TableBase(uint32_t entryCount)
    : m_entryCount(entryCount < 2 ? 2 : entryCount), m_data(new Entry[m_entryCount]{})
{
}

TableBase::~TableBase() { delete[] m_data; }

void TableBase::findOperatingPoint(bool solve, float biasPosition, float inputGain, float feedbackFactor,
                                   bool useFeedback)
{
    const double* c = curve();
    const int n = static_cast<int>(m_entryCount);
    const double gain = static_cast<double>(inputGain) * n;
    m_inputScale = static_cast<float>(gain);
    m_feedbackScale = static_cast<float>(gain * feedbackFactor);
    const double f = useFeedback ? gain * feedbackFactor : 0.0;
    const double h = static_cast<double>(biasPosition) * n - f;

    double y = 0.0;
    if (solve) {
        // Fixed point of y = curve(h + F y), walked entry by entry along the local slopes.
        // Each step moves to the entry the last estimate points at; the walk is bounded so a
        // curve that oscillates between two entries still ends.
        for (int step = 0; step < 4 * n; ++step) {
            const int u = std::clamp(static_cast<int>(std::trunc(y * f + h)), 0, n - 1);
            const double slope = u < n - 1 ? c[u + 1] - c[u] : c[u] - c[u - 1];
            const double denominator = 1.0 - slope * f;
            const double t = denominator != 0.0 ? (c[u] * f + h - u) / denominator : 0.0;
            y = c[u] + slope * t;
            const bool below = t < 0.0 && u > 0;
            const bool above = t >= 1.0 && u < n - 1;
            if (!below && !above)
                break;
        }
    }
    m_restOutput = static_cast<float>(y);
    const double position = h + f * y;
    m_centreIndex = static_cast<int32_t>(std::trunc(position + 0.5));
    m_fractionalOffset = static_cast<float>(position - m_centreIndex);
    for (int i = 0; i < n - 1; ++i)
        m_data[i] = {static_cast<float>(c[i] - y), static_cast<float>(c[i + 1] - c[i])};
    m_data[n - 1] = {static_cast<float>(c[n - 1] - y), static_cast<float>(c[n - 1] - c[n - 2])};
}

} // namespace OVN::DSP::WaveShapingTables

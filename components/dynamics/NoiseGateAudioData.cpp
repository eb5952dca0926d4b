#include "components/dynamics/NoiseGateAudioData.h"

#include <algorithm>
#include <cmath>

namespace OVN::VLTR::COMP {

void NoiseGateAudioData::setThreshold(float x)
{
    m_thresholdCache.store(x, std::memory_order_relaxed);
    setParamThreshold(x);
}

float NoiseGateAudioData::getThreshold() const
{
    if (takeLearnedThreshold()) {
        // The inverse of the threshold mapping, 10^(6x - 6).
        const float x = 1.0f + std::log10(std::max(threshold(), kLowestThreshold)) / 6.0f;
        m_thresholdCache.store(std::clamp(x, 0.0f, 1.0f), std::memory_order_relaxed);
    }
    return m_thresholdCache.load(std::memory_order_relaxed);
}

void NoiseGateAudioData::learnThreshold(bool on)
{
    if (on)
        learn();
}

} // namespace OVN::VLTR::COMP

#include "tdsp/element/DeltaDelayBank.h"

namespace maximizer_lite {

DeltaDelayBank::DeltaDelayBank(std::uint32_t channels, std::uint32_t maxDelay)
{
    m_lines.reserve(channels);
    for (std::uint32_t c = 0; c < channels; ++c)
        m_lines.emplace_back(maxDelay);
}

void DeltaDelayBank::setDelay(std::uint32_t delay)
{
    for (DSP::DelayLine& line : m_lines)
        line.setDelay(delay);
}

} // namespace maximizer_lite

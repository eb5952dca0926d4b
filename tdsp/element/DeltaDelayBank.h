#pragma once
// One delay line per channel that delays an element's input by the element's current latency
// (the lite maximizer's delta output). Built on the control side; delays set and lines run on
// the audio thread.

#include "tdsp/element/DelayLine.h"

#include <cstdint>
#include <vector>

namespace maximizer_lite {

class DeltaDelayBank {
public:
    static constexpr std::uint32_t kBlockLimit = 8192;

    DeltaDelayBank(std::uint32_t channels, std::uint32_t maxDelay);

    // The same delay for every line, in channel order.
    void setDelay(std::uint32_t delay);

    bool delta() const { return m_delta; }
    void setDelta(bool delta) { m_delta = delta; }
    std::uint32_t numChannels() const { return static_cast<std::uint32_t>(m_lines.size()); }
    DSP::DelayLine& line(std::uint32_t channel) { return m_lines[channel]; }
    std::uint32_t blockLimit() const { return m_blockLimit; }
    // Bytes counted for the bank in the element's memory requirement.
    std::uint32_t stateSize() const { return (m_blockLimit + 2) * numChannels() * 4 + 12; }

private:
    bool m_delta = false;
    std::vector<DSP::DelayLine> m_lines;
    std::uint32_t m_blockLimit = kBlockLimit;
};

} // namespace maximizer_lite

#include "engine/ab/ConstAudioBlock.h"

#include <cstdlib>

namespace OVN::AB {

void RangeList::clear() {
    value = 0.0;
    for (Entry& entry : entries) {
        if (entry.first == kEnd && entry.second == kEnd)
            break;
        entry = Entry{};
    }
}

ConstAudioBlock::ConstAudioBlock() {
    for (float*& pointer : m_inlineChannels)
        pointer = nullptr;
    for (uint64_t& word : m_silenceMask)
        word = 0;
}

ConstAudioBlock::~ConstAudioBlock() {
    if (m_ownsBuffers)
        freeOwnedBuffers();
}

bool ConstAudioBlock::isChannelSilent(uint32_t channel) const {
    if (m_allSilent)
        return true;
    if (channel >= kMaxBlockChannels)
        return false;
    return (m_silenceMask[channel / 64] >> (channel % 64)) & 1u;
}

void ConstAudioBlock::freeOwnedBuffers() {
    if (m_channels != nullptr) {
        for (uint32_t c = 0; c < m_channelCount; ++c) {
            // The pointer may have been advanced into its buffer.
            if (m_channels[c] != nullptr)
                std::free(m_channels[c] - m_offset);
            m_channels[c] = nullptr;
        }
    }
}

void ConstAudioBlock::resetChannelStates(uint32_t count) {
    for (uint32_t c = 0; c < count && c < kMaxBlockChannels; ++c)
        m_states[c] = ChannelState{};
}

} // namespace OVN::AB

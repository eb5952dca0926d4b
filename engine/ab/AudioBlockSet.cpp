#include "engine/ab/AudioBlockSet.h"

namespace OVN::AB {

AudioBlockSet::~AudioBlockSet() { clear(); }

uint32_t AudioBlockSet::totalChannels() const {
    uint32_t total = 0;
    for (const AudioBlock* block : m_blocks)
        total += block->channelCount();
    return total;
}

void AudioBlockSet::append(AudioBlock* block) { m_blocks.push_back(block); }

void AudioBlockSet::clear() {
    for (AudioBlock* block : m_blocks)
        delete block;
    m_blocks.clear();
    m_capacity = 0;
    m_frameCount = 0;
    m_advanced = false;
}

void AudioBlockSet::bindHost(float* const* hostChannels, uint32_t hostChannelCount, uint32_t frames, bool input) {
    uint32_t next = 0;
    for (AudioBlock* block : m_blocks) {
        const uint32_t channels = block->channelCount();
        const bool covered = hostChannels != nullptr && next + channels <= hostChannelCount;
        block->bindHost(covered ? hostChannels + next : nullptr, frames, input);
        next += channels;
    }
    m_capacity = frames;
    m_frameCount = frames;
    m_advanced = false;
}

} // namespace OVN::AB

#pragma once
// The blocks of one direction (all input buses or all output buses) of the plug-in interface or
// of the instrument, one block per bus. Rebuilt on the main thread while the engine is held;
// bound and processed on the audio thread.

#include "engine/ab/AudioBlock.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace OVN::AB {

class AudioBlockSet {
public:
    AudioBlockSet() = default;
    ~AudioBlockSet();

    AudioBlockSet(const AudioBlockSet&) = delete;
    AudioBlockSet& operator=(const AudioBlockSet&) = delete;

    size_t size() const { return m_blocks.size(); }
    bool empty() const { return m_blocks.empty(); }
    AudioBlock& operator[](size_t index) const { return *m_blocks[index]; }
    // The blocks in bus order, as the sample-rate converter takes them.
    std::span<AudioBlock* const> blocks() const { return m_blocks; }
    std::span<const AudioBlock* const> constBlocks() const { return {m_blocks.data(), m_blocks.size()}; }
    uint32_t totalChannels() const;

    // Takes ownership of the block.
    void append(AudioBlock* block);
    // Deletes every block; capacity, frame count and the advanced mark become 0.
    void clear();

    // Binds block after block to consecutive runs of the host's channel pointers; blocks beyond
    // the host's channels get no channels. Capacity and frame count become `frames`.
    void bindHost(float* const* hostChannels, uint32_t hostChannelCount, uint32_t frames, bool input);

    uint32_t capacity() const { return m_capacity; }
    void setCapacity(uint32_t frames) { m_capacity = frames; }
    uint32_t frameCount() const { return m_frameCount; }
    void setFrameCount(uint32_t frames) { m_frameCount = frames; }
    // Set by processing that advances the blocks' offsets, cleared when they are rewound.
    bool isAdvanced() const { return m_advanced; }
    void setAdvanced(bool advanced) { m_advanced = advanced; }

private:
    std::vector<AudioBlock*> m_blocks;
    uint32_t m_capacity = 0;
    uint32_t m_frameCount = 0;
    bool m_advanced = false;
};

} // namespace OVN::AB

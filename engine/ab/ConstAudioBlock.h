#pragma once
// The read-only face of a multichannel float audio block: channel pointers, frame counts,
// per-channel silence marks and cached peaks. A block belongs to one thread at a time (the
// audio thread while a block is processed, the main thread while the engine reconfigures it).

#include <cstdint>

namespace OVN::AB {

// A block holds at most this many channels: the size of its pointer array, its channel states
// and its silence mask.
constexpr uint32_t kMaxBlockChannels = 512;
constexpr uint32_t kSilenceMaskWords = kMaxBlockChannels / 64;

// Per-channel bookkeeping that spares meters and silence tests a rescan of the samples.
struct ChannelState {
    float cachedPeak = 0.0f; // absolute value
    bool peakValid = false;
    int32_t useCount = 0;    // writers currently inside the channel
};

// Marks carried along with the audio, in frames. Blocks only keep, clear and (through the
// sample-rate converter) carry them; nothing here interprets them.
struct RangeList {
    static constexpr uint32_t kEntries = 16;
    static constexpr int32_t kEnd = 2147483647;
    struct Entry {
        int32_t first = kEnd;
        int32_t second = kEnd;
    };

    double value = 0.0;
    Entry entries[kEntries];

    // Value 0; every used entry (up to the first end marker) becomes an end marker.
    void clear();
};

class ConstAudioBlock {
public:
    ConstAudioBlock();
    // Frees the channel buffers when the block owns them.
    virtual ~ConstAudioBlock();

    ConstAudioBlock(const ConstAudioBlock&) = delete;
    ConstAudioBlock& operator=(const ConstAudioBlock&) = delete;

    uint32_t channelCount() const { return m_channelCount; }
    // Null when the block has no channels (or was bound to no host channels): no audio.
    float* const* channels() const { return m_channels; }
    float* channel(uint32_t index) const {
        return m_channels != nullptr && index < m_channelCount ? m_channels[index] : nullptr;
    }
    uint32_t layoutCode() const { return m_layoutCode; }
    bool ownsBuffers() const { return m_ownsBuffers; }
    // Set while the block is bound to the host's input buffers, whose samples are the host's.
    bool isReadOnly() const { return m_readOnly; }
    // Every channel silent; the silence mask is then not consulted.
    bool isAllSilent() const { return m_allSilent; }
    bool isChannelSilent(uint32_t channel) const;
    uint64_t silenceMaskWord(uint32_t word) const { return word < kSilenceMaskWords ? m_silenceMask[word] : 0; }
    // Frames available in every channel buffer from the current channel pointer on.
    uint32_t capacity() const { return m_capacity; }
    // Frames of valid audio, at most the capacity.
    uint32_t frameCount() const { return m_frameCount; }
    // Frames by which the channel pointers have been advanced into their buffers.
    uint32_t offset() const { return m_offset; }
    const ChannelState& channelState(uint32_t channel) const { return m_states[channel]; }
    const RangeList& ranges() const { return *m_ranges; }

protected:
    uint32_t m_channelCount = 0;
    float* m_inlineChannels[kMaxBlockChannels];
    ChannelState m_states[kMaxBlockChannels];
    float** m_channels = nullptr;
    uint64_t m_silenceMask[kSilenceMaskWords];
    uint32_t m_layoutCode = 0;
    bool m_ownsBuffers = false;
    bool m_readOnly = false;
    bool m_allSilent = false;
    uint32_t m_capacity = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_offset = 0;
    RangeList m_rangeStorage;
    RangeList* m_ranges = &m_rangeStorage;

    void freeOwnedBuffers();
    // Cached peaks 0 and invalid, use counts 0, for the first `count` channels.
    void resetChannelStates(uint32_t count = kMaxBlockChannels);
};

} // namespace OVN::AB

#pragma once
// A multichannel float audio block that may change its samples and shape: it owns 32-byte
// aligned channel buffers or is bound to the host's channel pointers without copying. One
// thread at a time: the audio thread while it processes, the main thread while the engine is
// reconfigured. Binding, clipping, peaks and rewinding never allocate.

#include "engine/ab/ConstAudioBlock.h"

namespace OVN::GP {
class Stream;
}

namespace OVN::AB {

class AudioBlock : public ConstAudioBlock {
public:
    // Version of the stored form written by writeToStream.
    static constexpr uint32_t kStreamVersion = 1;
    // Buffers are aligned so that vector code runs on aligned data.
    static constexpr uint32_t kBufferAlignment = 32;

    AudioBlock() = default;
    AudioBlock(uint32_t channels, uint32_t capacity) { allocate(channels, capacity); }

    // Frees owned buffers, then owns `channels` new buffers of `capacity` frames (null for
    // capacity 0, or where the heap refuses); frame count := capacity, offset 0, channel
    // states reset. Silence mask, all-silent mark and layout code stay. False (nothing
    // changed) for more channels than a block holds.
    bool allocate(uint32_t channels, uint32_t capacity);
    // Only for a block that owns its buffers: frees them and forgets channels and frames.
    void freeChannels();

    // Largest absolute sample of the channel over [0, frame count); cached and marked valid.
    float peak(uint32_t channel);
    // Clamps frames [start, start + count) of every channel not marked silent to
    // [-limit, limit]. A full-block clip by the only writer keeps the cached peak valid
    // (lowered to the limit); anything else invalidates it.
    void clip(uint32_t start, uint32_t count, float limit);
    // Multiplies frames [start, start + count) of one channel by a gain moving linearly from
    // `from` to `to` (fades, gain changes). With from != to (a NaN counts as different) and
    // count != 1 the gain advances by (to - from) / (count - 1) per frame (one whole step for
    // two frames) by repeated addition: the first frame gets `from`, the last one, up to
    // rounding, `to`. Otherwise every frame is multiplied by `to`; a gain of exactly 1 touches
    // nothing. The cached peak stays valid (scaled) only for a constant gain over the whole
    // block by the channel's only writer. The caller guarantees the channel has a buffer of at
    // least start + count frames.
    void applyGainRamp(float from, float to, uint32_t start, uint32_t count, uint32_t channel);
    // Moves the channel pointers forward by `frames` (processing a host block in parts).
    void advance(uint32_t frames);
    // Undoes every advance: pointers back to their buffer starts, capacity regained.
    void rewind();

    // Stored form: u32 version 1, u32 frames F, u32 channels C, then F samples of each channel
    // in turn. Channels without buffer or marked silent are written as zeros.
    bool writeToStream(GP::Stream& stream) const;
    // Reads the stored form, growing the block when it is too small. A version other than 1
    // leaves the samples alone. A channel count above the block limit, or more samples than
    // the storage still holds, is refused before anything is allocated: the storage goes to
    // its error state and the samples stay untouched. Channel states are reset in every case.
    bool readFromStream(GP::Stream& stream);

    // Binds the block to `channels` host pointers (channelCount() of them) for `frames`
    // frames: owned buffers are freed, nothing is copied. Input blocks become read-only.
    // Silence mask and all-silent mark stay.
    void bindHost(float* const* channels, uint32_t frames, bool input);
    // Forgets a binding (or anything else): no channels, no frames, no marks, layout code 0.
    void detach();

    // Copies `count` frames of the source's non-silent channels from `sourceOffset` to
    // `destinationOffset`, takes over its silence marks and the range entries inside the span,
    // and raises the frame count to destinationOffset + count. Bounded by both capacities.
    void copyFrom(const ConstAudioBlock& source, uint32_t destinationOffset, uint32_t sourceOffset, uint32_t count);

    // At most the capacity.
    void setFrameCount(uint32_t frames);
    void setLayoutCode(uint32_t code) { m_layoutCode = code; }
    void setAllSilent(bool silent) { m_allSilent = silent; }
    // The first mask word becomes `firstWord`, the others 0.
    void setSilenceMask(uint64_t firstWord);
    void invalidatePeak(uint32_t channel);
    RangeList& ranges() { return *m_ranges; }
    using ConstAudioBlock::ranges;

private:
    void reshapeForStoredBlock(uint32_t channels, uint32_t frames);
    static bool readSamples(GP::Stream& stream, float* target, uint32_t count);
};

} // namespace OVN::AB

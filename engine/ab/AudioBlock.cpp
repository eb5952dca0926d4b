#include "engine/ab/AudioBlock.h"

#include "engine/ab/AudioLayout.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace OVN::AB {

namespace {

constexpr uintptr_t kVectorAlignment = 16;
constexpr uint32_t kFloatBytes = sizeof(float);

bool isVectorAligned(const float* p) { return (reinterpret_cast<uintptr_t>(p) & (kVectorAlignment - 1)) == 0; }

float* allocateChannelBuffer(uint32_t frames) {
    if (frames == 0)
        return nullptr;
    const size_t bytes = (size_t(frames) * kFloatBytes + AudioBlock::kBufferAlignment - 1) /
                         AudioBlock::kBufferAlignment * AudioBlock::kBufferAlignment;
    // A refused allocation leaves a null channel: processing treats it as no audio.
    return static_cast<float*>(std::aligned_alloc(AudioBlock::kBufferAlignment, bytes));
}

// Largest absolute value: a scalar head up to a 16-byte boundary, then four lanes at a time.
float absoluteMaximum(const float* p, uint32_t n) {
    float result = 0.0f;
    for (; n > 0 && !isVectorAligned(p); --n, ++p)
        result = std::max(result, std::fabs(*p));
#if defined(__SSE__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 lanes = _mm_setzero_ps();
    for (; n >= 4; n -= 4, p += 4)
        lanes = _mm_max_ps(lanes, _mm_and_ps(_mm_load_ps(p), magnitude));
    float parts[4];
    _mm_storeu_ps(parts, lanes);
    for (float part : parts)
        result = std::max(result, part);
#endif
    for (; n > 0; --n, ++p)
        result = std::max(result, std::fabs(*p));
    return result;
}

void clamp(float* p, uint32_t n, float limit) {
    for (; n > 0 && !isVectorAligned(p); --n, ++p)
        *p = std::clamp(*p, -limit, limit);
#if defined(__SSE__)
    const __m128 high = _mm_set1_ps(limit);
    const __m128 low = _mm_set1_ps(-limit);
    for (; n >= 4; n -= 4, p += 4)
        _mm_store_ps(p, _mm_max_ps(low, _mm_min_ps(high, _mm_load_ps(p))));
#endif
    for (; n > 0; --n, ++p)
        *p = std::clamp(*p, -limit, limit);
}

// Constant gain: a scalar head up to a 16-byte boundary, aligned vectors sixteen frames per
// turn, then unaligned groups of eight, then a scalar tail. Same results as the scalar loop.
void scaleConstant(float* p, uint32_t n, float gain) {
    for (; n > 0 && !isVectorAligned(p); --n, ++p)
        *p *= gain;
#if defined(__SSE__)
    const __m128 g = _mm_set1_ps(gain);
    for (; n >= 16; n -= 16, p += 16) {
        _mm_store_ps(p, _mm_mul_ps(_mm_load_ps(p), g));
        _mm_store_ps(p + 4, _mm_mul_ps(_mm_load_ps(p + 4), g));
        _mm_store_ps(p + 8, _mm_mul_ps(_mm_load_ps(p + 8), g));
        _mm_store_ps(p + 12, _mm_mul_ps(_mm_load_ps(p + 12), g));
    }
    for (; n >= 8; n -= 8, p += 8) {
        _mm_storeu_ps(p, _mm_mul_ps(_mm_loadu_ps(p), g));
        _mm_storeu_ps(p + 4, _mm_mul_ps(_mm_loadu_ps(p + 4), g));
    }
#endif
    for (; n > 0; --n, ++p)
        *p *= gain;
}

// Linear ramp: the gain advances by repeated addition frame by frame, four frames per turn.
void scaleRamp(float* p, uint32_t n, float gain, float step) {
    for (; n >= 4; n -= 4, p += 4) {
        p[0] *= gain;
        gain += step;
        p[1] *= gain;
        gain += step;
        p[2] *= gain;
        gain += step;
        p[3] *= gain;
        gain += step;
    }
    for (; n > 0; --n, ++p) {
        *p *= gain;
        gain += step;
    }
}

// Stored samples are read in runs of this many, so a channel without buffer can be skipped.
constexpr uint32_t kSkipRun = 256;
// Samples gathered per step from a storage that cannot tell its size.
constexpr uint64_t kStagingStep = 16 * 1024;

} // namespace

bool AudioBlock::allocate(uint32_t channels, uint32_t capacity) {
    if (channels > kMaxBlockChannels)
        return false;
    if (m_ownsBuffers && m_channels != nullptr)
        freeOwnedBuffers();
    m_ownsBuffers = true;
    m_readOnly = false;
    m_channelCount = channels;
    m_capacity = capacity;
    m_frameCount = capacity;
    m_offset = 0;
    m_channels = nullptr;
    if (channels > 0) {
        m_channels = m_inlineChannels;
        for (uint32_t c = 0; c < channels; ++c)
            m_channels[c] = allocateChannelBuffer(capacity);
    }
    resetChannelStates();
    return true;
}

void AudioBlock::freeChannels() {
    if (!m_ownsBuffers)
        return;
    freeOwnedBuffers();
    m_ownsBuffers = false;
    m_capacity = 0;
    m_frameCount = 0;
    m_channelCount = 0;
    m_offset = 0;
}

float AudioBlock::peak(uint32_t channel) {
    const float* samples = this->channel(channel);
    const float value = samples != nullptr ? absoluteMaximum(samples, m_frameCount) : 0.0f;
    if (channel < kMaxBlockChannels) {
        m_states[channel].cachedPeak = value;
        m_states[channel].peakValid = true;
    }
    return value;
}

void AudioBlock::clip(uint32_t start, uint32_t count, float limit) {
    if (m_channels == nullptr || start >= m_capacity)
        return;
    const uint32_t frames = std::min(count, m_capacity - start);
    for (uint32_t c = 0; c < m_channelCount; ++c) {
        if (isChannelSilent(c) || m_channels[c] == nullptr)
            continue;
        ChannelState& state = m_states[c];
        const int32_t usersBefore = state.useCount++;
        clamp(m_channels[c] + start, frames, limit);
        --state.useCount;
        if (usersBefore == 0 && state.peakValid && count == m_frameCount)
            state.cachedPeak = std::min(state.cachedPeak, limit);
        else
            state.peakValid = false;
    }
}

void AudioBlock::applyGainRamp(float from, float to, uint32_t start, uint32_t count, uint32_t channel) {
    ChannelState& state = m_states[channel];
    float* samples = m_channels[channel] + start;
    // Written as a negated equality so that a NaN on either side takes the ramp.
    const bool constant = !(from != to) || count == 1;
    if (!constant) {
        ++state.useCount;
        if (count > 0) {
            const float divisor = count >= 3 ? static_cast<float>(count - 1) : 1.0f;
            scaleRamp(samples, count, from, (to - from) / divisor);
        }
        --state.useCount;
        state.peakValid = false;
        return;
    }
    if (to == 1.0f)
        return;
    const bool peakWasValid = state.peakValid;
    const int32_t usersBefore = state.useCount++;
    scaleConstant(samples, count, to);
    --state.useCount;
    state.peakValid = false;
    // Only the channel's sole writer, scaling the whole block, may keep the cached peak.
    if (start == 0 && count == m_frameCount && peakWasValid && usersBefore == 0) {
        state.cachedPeak *= std::fabs(to);
        state.peakValid = true;
    }
}

void AudioBlock::advance(uint32_t frames) {
    frames = std::min(frames, m_capacity);
    if (frames == 0)
        return;
    if (m_channels != nullptr)
        for (uint32_t c = 0; c < m_channelCount; ++c)
            if (m_channels[c] != nullptr)
                m_channels[c] += frames;
    m_capacity -= frames;
    m_frameCount -= std::min(frames, m_frameCount);
    m_offset += frames;
}

void AudioBlock::rewind() {
    if (m_offset == 0)
        return;
    if (m_channels != nullptr)
        for (uint32_t c = 0; c < m_channelCount; ++c)
            if (m_channels[c] != nullptr)
                m_channels[c] -= m_offset;
    m_capacity += m_offset;
    m_offset = 0;
    for (uint32_t c = 0; c < m_channelCount; ++c)
        m_states[c].peakValid = false;
}

bool AudioBlock::writeToStream(GP::Stream& stream) const {
    stream.writeUInt32(kStreamVersion);
    stream.writeUInt32(m_frameCount);
    stream.writeUInt32(m_channelCount);
    const bool native = stream.byteOrder() == GP::kByteOrderNative;
    static const float zeros[kSkipRun] = {};
    for (uint32_t c = 0; c < m_channelCount; ++c) {
        const float* samples = isChannelSilent(c) ? nullptr : channel(c);
        if (samples != nullptr && native) {
            stream.writeBytes(samples, uint64_t(m_frameCount) * kFloatBytes);
            continue;
        }
        for (uint32_t f = 0; f < m_frameCount;) {
            const uint32_t run = std::min(kSkipRun, m_frameCount - f);
            const float* source = samples != nullptr ? samples + f : zeros;
            if (native)
                stream.writeBytes(source, uint64_t(run) * kFloatBytes);
            else
                for (uint32_t i = 0; i < run; ++i)
                    stream.writeFloat(source[i]);
            f += run;
        }
    }
    return stream.storage() != nullptr && stream.storage()->good();
}

bool AudioBlock::readFromStream(GP::Stream& stream) {
    GP::IStorage* storage = stream.storage();
    const uint32_t version = stream.readUInt32();
    if (storage == nullptr || !storage->good() || version != kStreamVersion) {
        resetChannelStates();
        return false;
    }
    const uint32_t frames = stream.readUInt32();
    const uint32_t channels = stream.readUInt32();
    // Both counts are outside input: refuse what no block can hold or the storage cannot
    // deliver before allocating anything for it.
    const uint64_t samples = uint64_t(frames) * channels;
    if (!storage->good() || channels > kMaxBlockChannels || !stream.canHold(samples * kFloatBytes)) {
        storage->setState(GP::kStateError);
        resetChannelStates();
        return false;
    }
    const bool grow = m_channelCount < channels || m_capacity < frames;
    if (grow && storage->remaining() < 0) {
        // The storage cannot vouch for the bytes: gather them first, so that memory follows
        // what really arrives, and only then give the block its new shape.
        std::vector<float> staged;
        for (uint64_t done = 0; done < samples;) {
            const uint64_t step = std::min<uint64_t>(kStagingStep, samples - done);
            staged.resize(size_t(done + step));
            if (!readSamples(stream, staged.data() + done, uint32_t(step))) {
                storage->setState(GP::kStateError);
                resetChannelStates();
                return false;
            }
            done += step;
        }
        reshapeForStoredBlock(channels, frames);
        for (uint32_t c = 0; c < channels; ++c)
            if (float* target = channel(c))
                std::memcpy(target, staged.data() + size_t(c) * frames, size_t(frames) * kFloatBytes);
        resetChannelStates();
        return true;
    }
    if (grow)
        reshapeForStoredBlock(channels, frames);
    m_frameCount = frames;
    float discard[kSkipRun];
    for (uint32_t c = 0; c < channels && storage->good(); ++c) {
        float* samplesOfChannel = channel(c);
        if (samplesOfChannel != nullptr) {
            readSamples(stream, samplesOfChannel, frames);
            continue;
        }
        // No buffer (the heap refused it): skip the channel's samples.
        for (uint32_t f = 0; f < frames && storage->good(); f += kSkipRun)
            readSamples(stream, discard, std::min(kSkipRun, frames - f));
    }
    resetChannelStates();
    return storage->good();
}

void AudioBlock::reshapeForStoredBlock(uint32_t channels, uint32_t frames) {
    const uint32_t before = m_channelCount;
    allocate(channels, frames);
    if (m_channelCount != before)
        m_layoutCode = layoutCodeForChannels(m_channelCount);
}

bool AudioBlock::readSamples(GP::Stream& stream, float* target, uint32_t count) {
    GP::IStorage* storage = stream.storage();
    if (stream.byteOrder() == GP::kByteOrderNative)
        return storage->read(target, uint64_t(count) * kFloatBytes) == uint64_t(count) * kFloatBytes;
    for (uint32_t i = 0; i < count; ++i)
        target[i] = stream.readFloat();
    return storage->good();
}

void AudioBlock::bindHost(float* const* channels, uint32_t frames, bool input) {
    if (m_ownsBuffers)
        freeOwnedBuffers();
    // The host's array is only read through the block; the read-only mark guards input samples.
    m_channels = m_channelCount > 0 ? const_cast<float**>(channels) : nullptr;
    m_ownsBuffers = false;
    m_readOnly = input;
    m_capacity = frames;
    m_frameCount = frames;
    m_offset = 0;
    m_layoutCode = kLayoutNone;
    m_ranges = &m_rangeStorage;
    resetChannelStates(m_channelCount);
}

void AudioBlock::detach() {
    if (m_ownsBuffers)
        freeOwnedBuffers();
    for (uint64_t& word : m_silenceMask)
        word = 0;
    m_layoutCode = kLayoutNone;
    m_ownsBuffers = false;
    m_readOnly = false;
    m_allSilent = false;
    m_ranges = &m_rangeStorage;
    m_channels = nullptr;
    m_channelCount = 0;
    m_capacity = 0;
    m_frameCount = 0;
    m_offset = 0;
}

void AudioBlock::copyFrom(const ConstAudioBlock& source, uint32_t destinationOffset, uint32_t sourceOffset,
                          uint32_t count) {
    if (destinationOffset > m_capacity || sourceOffset > source.capacity())
        return;
    count = std::min({count, m_capacity - destinationOffset, source.capacity() - sourceOffset});
    const bool sourceSilent = source.isAllSilent() || source.channels() == nullptr;
    const bool wholeBlock = destinationOffset == 0 && sourceOffset == 0 && count == source.frameCount();
    const uint32_t channels = std::min(m_channelCount, source.channelCount());
    if (!sourceSilent && m_channels != nullptr) {
        for (uint32_t c = 0; c < channels; ++c) {
            const float* from = source.channel(c);
            float* to = m_channels[c];
            if (source.isChannelSilent(c) || from == nullptr || to == nullptr)
                continue;
            std::memmove(to + destinationOffset, from + sourceOffset, size_t(count) * kFloatBytes);
            if (wholeBlock)
                m_states[c] = ChannelState{source.channelState(c).cachedPeak, source.channelState(c).peakValid, 0};
            else
                m_states[c].peakValid = false;
        }
    }
    for (uint32_t w = 0; w < kSilenceMaskWords; ++w)
        m_silenceMask[w] = source.silenceMaskWord(w);
    m_allSilent = sourceSilent;
    m_frameCount = std::max(m_frameCount, std::min(destinationOffset + count, m_capacity));

    // Range marks inside the copied span move with the audio.
    RangeList& target = *m_ranges;
    const RangeList& from = source.ranges();
    if (destinationOffset == 0)
        target.clear();
    uint32_t free = 0;
    while (free < RangeList::kEntries && target.entries[free].first != RangeList::kEnd)
        ++free;
    for (const RangeList::Entry& entry : from.entries) {
        if (entry.first == RangeList::kEnd || free == RangeList::kEntries)
            break;
        const int64_t first = entry.first;
        if (first < int64_t(sourceOffset) || first >= int64_t(sourceOffset) + count)
            continue;
        target.entries[free++] = {int32_t(first - sourceOffset + destinationOffset), entry.second};
    }
    if (destinationOffset == 0)
        target.value = from.value;
}

void AudioBlock::setFrameCount(uint32_t frames) { m_frameCount = std::min(frames, m_capacity); }

void AudioBlock::setSilenceMask(uint64_t firstWord) {
    m_silenceMask[0] = firstWord;
    for (uint32_t w = 1; w < kSilenceMaskWords; ++w)
        m_silenceMask[w] = 0;
}

void AudioBlock::invalidatePeak(uint32_t channel) {
    if (channel < kMaxBlockChannels)
        m_states[channel].peakValid = false;
}

} // namespace OVN::AB

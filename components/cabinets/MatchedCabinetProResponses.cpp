#include "components/cabinets/MatchedCabinetProResponses.h"

#include <algorithm>
#include <cstring>

namespace OVN::DSP {

namespace {

constexpr uint32_t kChannels = 2;
// The converter's best kernel: responses are converted once per hand-over, off the audio thread.
constexpr int32_t kConverterQuality = 2;

void makePlaceholder(AB::AudioBlock& block)
{
    block.allocate(kChannels, 1);
    block.setLayoutCode(MatchedCabinetProResponses::kStereoLayout);
    for (uint32_t c = 0; c < kChannels; ++c)
        if (float* samples = block.channel(c))
            samples[0] = 0.0f;
}

// Sizes target to two channels of the source's length and copies the frames; a source with
// one channel fills both, a source without channels gives silence.
void copyTwoChannels(const AB::AudioBlock& source, AB::AudioBlock& target)
{
    const uint32_t frames = source.frameCount();
    if (target.channelCount() != kChannels || target.capacity() < frames || !target.ownsBuffers()) {
        target.allocate(kChannels, frames);
        target.setLayoutCode(MatchedCabinetProResponses::kStereoLayout);
    }
    target.setFrameCount(frames);
    target.setAllSilent(false);
    target.setSilenceMask(0);
    for (uint32_t c = 0; c < kChannels; ++c) {
        float* out = target.channel(c);
        if (out == nullptr)
            continue;
        const float* in = source.channel(std::min(c, source.channelCount() == 0 ? 0u : source.channelCount() - 1));
        if (in != nullptr && !source.isChannelSilent(std::min(c, source.channelCount() - 1)))
            std::memcpy(out, in, frames * sizeof(float));
        else
            std::fill_n(out, frames, 0.0f);
        target.invalidatePeak(c);
    }
}

} // namespace

MatchedCabinetProResponses::MatchedCabinetProResponses()
{
    for (Slot& slot : m_slots) {
        makePlaceholder(slot.cabinet);
        makePlaceholder(slot.room);
    }
    makePlaceholder(m_convertedCabinet);
    makePlaceholder(m_convertedRoom);
}

bool MatchedCabinetProResponses::claim(Slot& slot) const
{
    bool expected = false;
    return slot.busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void MatchedCabinetProResponses::fill(Slot& slot, const AB::AudioBlock& cabinet, float cabinetRate,
                                      const AB::AudioBlock& room, float roomRate)
{
    copyTwoChannels(cabinet, slot.cabinet);
    copyTwoChannels(room, slot.room);
    slot.cabinetRate = cabinetRate;
    slot.roomRate = roomRate;
    m_cabinetRate.store(cabinetRate, std::memory_order_release);
    m_roomRate.store(roomRate, std::memory_order_release);
    slot.sequence.store(m_nextSequence.fetch_add(1, std::memory_order_acq_rel), std::memory_order_release);
    slot.pending.store(true, std::memory_order_release);
    m_cabinetLevel.store(kCabinetLevel, std::memory_order_release);
    m_roomLevel.store(kRoomLevel, std::memory_order_release);
    m_hasResponses.store(true, std::memory_order_release);
    slot.busy.store(false, std::memory_order_release);
}

MatchedCabinetProResponses::HandOver MatchedCabinetProResponses::handOver(const AB::AudioBlock& cabinet,
                                                                          float cabinetRate,
                                                                          const AB::AudioBlock& room, float roomRate)
{
    for (Slot& slot : m_slots) {
        if (!claim(slot))
            continue;
        fill(slot, cabinet, cabinetRate, room, roomRate);
        // A pair kept earlier is older than this one: it is superseded.
        {
            std::lock_guard lock(m_deferredMutex);
            m_deferredWaiting.store(false, std::memory_order_release);
        }
        return HandOver::Taken;
    }
    {
        std::lock_guard lock(m_deferredMutex);
        copyTwoChannels(cabinet, m_deferredCabinet);
        copyTwoChannels(room, m_deferredRoom);
        m_deferredCabinetRate = cabinetRate;
        m_deferredRoomRate = roomRate;
        m_deferredWaiting.store(true, std::memory_order_release);
    }
    // A slot may have freed while the pair was being kept.
    retryDeferred();
    return HandOver::Deferred;
}

bool MatchedCabinetProResponses::retryDeferred()
{
    if (!m_deferredWaiting.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(m_deferredMutex);
    if (!m_deferredWaiting.load(std::memory_order_acquire))
        return false;
    for (Slot& slot : m_slots) {
        if (!claim(slot))
            continue;
        fill(slot, m_deferredCabinet, m_deferredCabinetRate, m_deferredRoom, m_deferredRoomRate);
        m_deferredWaiting.store(false, std::memory_order_release);
        return true;
    }
    return false;
}

bool MatchedCabinetProResponses::invalidateForRate()
{
    if (!hasResponses())
        return false;
    m_converted.store(false, std::memory_order_release);
    // The newest pair is converted again, whichever slot holds it.
    Slot* newest = nullptr;
    for (Slot& slot : m_slots)
        if (newest == nullptr || slot.sequence.load(std::memory_order_acquire) > newest->sequence.load(std::memory_order_acquire))
            newest = &slot;
    if (newest->sequence.load(std::memory_order_acquire) != 0)
        newest->pending.store(true, std::memory_order_release);
    return true;
}

uint32_t MatchedCabinetProResponses::convertOne(const AB::AudioBlock& source, float sourceRate, float targetRate,
                                                AB::AudioBlock& target)
{
    const uint32_t inFrames = source.frameCount();
    m_resampler.setup(sourceRate, targetRate, kChannels, kConverterQuality);
    m_resampler.clear();
    const uint32_t outFrames = m_resampler.outputFramesFor(inFrames);
    if (target.capacity() < outFrames || target.channelCount() != kChannels || !target.ownsBuffers()) {
        target.allocate(kChannels, std::max(outFrames, 1u));
        target.setLayoutCode(kStereoLayout);
    }
    target.setFrameCount(outFrames);
    target.setAllSilent(false);
    target.setSilenceMask(0);
    const float* in[kChannels] = {source.channel(0), source.channel(1)};
    float* out[kChannels] = {target.channel(0), target.channel(1)};
    if (outFrames > 0)
        m_resampler.process(in, inFrames, out, outFrames, kChannels);
    // Keeps the response's energy per second: more samples at a higher rate, each smaller.
    const float ratio = sourceRate / targetRate;
    if (ratio != 1.0f)
        for (uint32_t c = 0; c < kChannels; ++c)
            if (float* samples = target.channel(c))
                for (uint32_t j = 0; j < outFrames; ++j)
                    samples[j] *= ratio;
    for (uint32_t c = 0; c < kChannels; ++c)
        target.invalidatePeak(c);
    m_resampler.clear();
    return outFrames;
}

bool MatchedCabinetProResponses::convert(float targetRate)
{
    for (;;) {
        Slot* chosen = nullptr;
        for (Slot& slot : m_slots)
            if (slot.pending.load(std::memory_order_acquire) && !slot.busy.load(std::memory_order_acquire)
                && (chosen == nullptr
                    || slot.sequence.load(std::memory_order_acquire) > chosen->sequence.load(std::memory_order_acquire)))
                chosen = &slot;
        if (chosen == nullptr) {
            if (retryDeferred())
                continue;
            std::lock_guard lock(m_convertedMutex);
            m_convertedLength = static_cast<int32_t>(std::max(m_convertedCabinet.frameCount(), m_convertedRoom.frameCount()));
            return false;
        }
        if (!claim(*chosen))
            continue; // a hand-over took it meanwhile; look again
        if (!chosen->pending.load(std::memory_order_acquire)) {
            chosen->busy.store(false, std::memory_order_release);
            continue;
        }
        {
            std::lock_guard lock(m_convertedMutex);
            const uint32_t cabinetFrames = convertOne(chosen->cabinet, chosen->cabinetRate, targetRate, m_convertedCabinet);
            const uint32_t roomFrames = convertOne(chosen->room, chosen->roomRate, targetRate, m_convertedRoom);
            m_convertedLength = static_cast<int32_t>(std::max(cabinetFrames, roomFrames));
            m_responseRate = targetRate;
        }
        const uint64_t converted = chosen->sequence.load(std::memory_order_acquire);
        // Older pairs still waiting are superseded by the one just converted.
        // A slot being filled right now is left alone: it is getting a newer pair.
        for (Slot& slot : m_slots) {
            if (&slot == chosen || !claim(slot))
                continue;
            if (slot.sequence.load(std::memory_order_acquire) < converted)
                slot.pending.store(false, std::memory_order_release);
            slot.busy.store(false, std::memory_order_release);
        }
        m_converted.store(true, std::memory_order_release);
        chosen->pending.store(false, std::memory_order_release);
        chosen->busy.store(false, std::memory_order_release);
        retryDeferred();
        return true;
    }
}

float MatchedCabinetProResponses::cabinetWeight(float crossfade) const
{
    return (crossfade <= 0.5f ? 1.0f : 2.0f * (1.0f - crossfade)) * cabinetLevel();
}

float MatchedCabinetProResponses::roomWeight(float crossfade) const
{
    return crossfade * roomLevel();
}

void MatchedCabinetProResponses::blend(float* const* out, uint32_t channels, float crossfade) const
{
    const float cabinetGain = cabinetWeight(crossfade);
    const float roomGain = roomWeight(crossfade);
    const auto length = static_cast<uint32_t>(m_convertedLength);
    for (uint32_t c = 0; c < channels; ++c)
        if (out[c] != nullptr)
            std::fill_n(out[c], length, 0.0f);

    auto add = [&](const AB::AudioBlock& source, float gain) {
        if (gain == 0.0f)
            return;
        const uint32_t count = std::min(channels, source.channelCount());
        const uint32_t frames = std::min(length, source.frameCount());
        for (uint32_t c = 0; c < count; ++c) {
            float* target = out[c];
            const float* samples = source.channel(c);
            if (target == nullptr || samples == nullptr || source.isChannelSilent(c))
                continue;
            if (gain == 1.0f)
                for (uint32_t j = 0; j < frames; ++j)
                    target[j] += samples[j];
            else
                for (uint32_t j = 0; j < frames; ++j)
                    target[j] += samples[j] * gain;
        }
    };
    add(m_convertedCabinet, cabinetGain);
    add(m_convertedRoom, roomGain);
}

int32_t MatchedCabinetProResponses::convertedLength() const
{
    std::lock_guard lock(m_convertedMutex);
    return m_convertedLength;
}

float MatchedCabinetProResponses::responseRate() const
{
    std::lock_guard lock(m_convertedMutex);
    return m_responseRate;
}

void MatchedCabinetProResponses::release()
{
    std::lock_guard lock(m_convertedMutex);
    m_resampler.release();
}

} // namespace OVN::DSP

#include "media/pipeline/FadingBlocker.h"

#include "engine/ab/AudioBlock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ovn::vellatone::media {

void FadingBlocker::beginBlocked(bool pipelineOpen)
{
    if (!pipelineOpen)
        return;
    m_direction.store(-1);
    m_fadeActive.store(true);
    for (int i = 0; i < kFadeWaits && m_direction.load() == -1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(kFadeWaitMs));
    m_direction.store(0);
}

void FadingBlocker::applyFade(OVN::AB::AudioBlock& block)
{
    if (!m_fadeActive.load())
        return;
    const uint32_t frames = block.frameCount();
    const int32_t direction = m_direction.load();
    float target = m_gain + float(direction) * float(frames) * m_step.load();
    if (target < 0.0f) {
        target = 0.0f;
        m_direction.store(0); // the fade-out is complete: the waiting control thread goes on
    }
    if (target > 1.0f) {
        target = 1.0f;
        m_direction.store(0);
        m_fadeActive.store(false);
    }
    for (uint32_t c = 0; c < block.channelCount(); ++c) {
        if (block.channel(c) != nullptr && !block.isChannelSilent(c))
            block.applyGainRamp(m_gain, target, 0, frames, c);
    }
    m_gain = target;
}

void FadingBlocker::writeSilence(OVN::AB::AudioBlock& block)
{
    uint64_t mask = block.silenceMaskWord(0);
    for (uint32_t c = 0; c < block.channelCount(); ++c) {
        float* samples = block.channel(c);
        if (samples == nullptr || block.isChannelSilent(c))
            continue;
        std::fill(samples, samples + block.frameCount(), 0.0f);
        block.peak(c); // caches the peak 0 as valid
        if (c < 64)
            mask |= uint64_t(1) << c;
    }
    block.setSilenceMask(mask);
    if (block.channelCount() > 64)
        block.setAllSilent(true);
}

} // namespace ovn::vellatone::media

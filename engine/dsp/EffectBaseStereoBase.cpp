#include "engine/dsp/EffectBaseStereoBase.h"

namespace OVN::DSP {

bool EffectBaseStereoBase::init()
{
    // Full level and no change pending, also after a release in the middle of a fade.
    m_ramp.setTarget(1.0f);
    m_ramp.reset();
    m_pendingStereoChange.store(false, std::memory_order_release);
    const bool left = leftEffect().initialize();
    const bool right = rightEffect().initialize();
    return left && right;
}

void EffectBaseStereoBase::release()
{
    leftEffect().deinitialize();
    rightEffect().deinitialize();
}

int32_t EffectBaseStereoBase::fadeLengthBlocks(float sampleRate, int32_t blockSize)
{
    if (blockSize < 1 || !(sampleRate > 0.0f))
        return 1;
    const auto blocks = static_cast<int32_t>(0.02f * sampleRate / static_cast<float>(blockSize) + 0.5f);
    return blocks < 2 ? 1 : blocks;
}

void EffectBaseStereoBase::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    // The stereo change fades out and in over about 20 ms each way.
    m_ramp.prepare(blockSize, fadeLengthBlocks(sampleRate, blockSize));
    // The wrapper's own fields hold the values of this prepare already.
    leftEffect().prepare(this->sampleRate(), this->blockSize(), channelCount());
    rightEffect().prepare(this->sampleRate(), this->blockSize(), channelCount());
}

void EffectBaseStereoBase::resetEffect()
{
    leftEffect().reset();
    rightEffect().reset();
}

void EffectBaseStereoBase::switchOn(bool fade)
{
    leftEffect().switchOnNow(fade);
    if (isStereo())
        rightEffect().switchOnNow(fade);
}

void EffectBaseStereoBase::switchOffEffect(bool fade)
{
    leftEffect().switchOff(fade);
    rightEffect().switchOff(fade);
}

void EffectBaseStereoBase::requestStereo(bool stereo)
{
    if (switchState() == kOff) {
        if (isStereo() == stereo)
            return;
        m_stereo.store(stereo, std::memory_order_release);
        if (stereo)
            reset();
        else
            rightEffect().switchOff(false);
        return;
    }
    // A request that takes back a pending one still has to reach the audio thread.
    if (isStereo() == stereo && !isStereoChangePending())
        return;
    // The audio thread fades out, switches and fades in (controlStep).
    m_requestedStereo.store(stereo, std::memory_order_relaxed);
    m_pendingStereoChange.store(true, std::memory_order_release);
}

void EffectBaseStereoBase::controlStep()
{
    m_ramp.advance();

    if (!leftEffect().isRunning() && !rightEffect().isRunning())
        endFadeOut();

    if (!m_pendingStereoChange.load(std::memory_order_acquire))
        return;
    if (m_ramp.target() != 0.0f) {
        // A new request: fade the output out over the next block.
        m_ramp.setTarget(0.0f);
        m_ramp.start();
        return;
    }
    if (m_ramp.current() != 0.0f)
        return;

    // Faded out: make the change where nobody hears it.
    const bool stereo = m_requestedStereo.load(std::memory_order_relaxed);
    if (stereo != isStereo()) {
        if (!stereo) {
            rightEffect().switchOff(false);
            m_stereo.store(false, std::memory_order_release);
        } else {
            leftEffect().switchOff(false);
            reset();
            m_stereo.store(true, std::memory_order_release);
            // The instances start afresh in the wrapper's state: on when it is on; left off
            // when it is fading out, so that its fade-out ends.
            if (switchState() == kOn)
                switchOn(false);
        }
    }
    m_pendingStereoChange.store(false, std::memory_order_release);
    m_ramp.setTarget(1.0f);
    m_ramp.start();
}

} // namespace OVN::DSP

#include "engine/dsp/EffectBaseStereoBase.h"

namespace OVN::DSP {

bool EffectBaseStereoBase::init()
{
    // Full level and no change pending, also after a release in the middle of a fade.
    m_ramp.clear();
    m_ramp.setNow(kFadeLane, 1.0f);
    m_pendingStereoChange.store(false, std::memory_order_release);
    m_requestedStereo.store(isStereo(), std::memory_order_relaxed);
    const bool left = leftEffect().initialize();
    const bool right = rightEffect().initialize();
    return left && right;
}

void EffectBaseStereoBase::release()
{
    leftEffect().deinitialize();
    rightEffect().deinitialize();
}

void EffectBaseStereoBase::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.setLength(fadeLengthBlocks(sampleRate, blockSize), blockSize);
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
        m_requestedStereo.store(stereo, std::memory_order_relaxed);
        m_stereo.store(stereo, std::memory_order_release);
        if (stereo)
            reset();
        else
            rightEffect().switchOff(false);
        return;
    }
    // Compared with the latest request, not with the mode: the audio thread may be carrying
    // out an earlier request right now (its flag already taken, the mode not yet stored), and
    // this request must not be lost. A request that takes back a pending one still reaches
    // the audio thread: the fade-out then ends in the mode it started from.
    if (m_requestedStereo.exchange(stereo, std::memory_order_relaxed) == stereo)
        return;
    m_pendingStereoChange.store(true, std::memory_order_release);
}

void EffectBaseStereoBase::controlStep()
{
    // A request seen here starts its fade-out in this very step.
    const bool pending = m_pendingStereoChange.load(std::memory_order_acquire);
    if (pending && m_ramp.pending(kFadeLane) != 0.0f)
        m_ramp.setTarget(kFadeLane, 0.0f);

    m_ramp.updateBlock();

    if (!leftEffect().isRunning() && !rightEffect().isRunning())
        endFadeOut();

    // The change waits until the output has faded to silence and nothing moves any more.
    if (!pending || m_ramp.delta(kFadeLane) != 0.0f || m_ramp.current(kFadeLane) != 0.0f)
        return;
    // Taken before the requested mode is read: a request that arrives later raises the flag
    // again and is carried out in a later step, starting from this silence.
    m_pendingStereoChange.exchange(false, std::memory_order_acq_rel);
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
            // when it is fading out, so that its fade-out ends and the wrapper stops.
            if (switchState() == kOn)
                switchOn(false);
        }
    }
    // Back to full level from the next control step on.
    m_ramp.setTarget(kFadeLane, 1.0f);
}

} // namespace OVN::DSP

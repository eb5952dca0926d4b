#include "engine/dsp/EffectBase.h"

#include <cmath>

namespace OVN::DSP {

EffectBase::~EffectBase() = default;

bool EffectBase::initialize()
{
    if (m_lifeState != kUninitialized)
        return false;
    m_sampleRate = 1.0f;
    m_blockSize = 1;
    m_lifeState = kInitialized;
    m_switchState.store(kOff, std::memory_order_release);
    const bool result = init();
    // The effect starts from a switched-off state.
    switchOffEffect(false);
    return result;
}

void EffectBase::deinitialize()
{
    if (m_lifeState == kUninitialized)
        return;
    m_lifeState = kUninitialized;
    release();
}

void EffectBase::prepare(float sampleRate, int32_t blockSize, int32_t channelCount)
{
    m_lifeState = kPrepared;
    m_channelCount = channelCount;
    // A rate that is not a number never equals the stored one, so it always prepares.
    if (!(sampleRate == m_sampleRate) || blockSize != m_blockSize) {
        m_sampleRate = sampleRate;
        m_blockSize = blockSize;
        prepareEffect(sampleRate, blockSize, channelCount);
    }
    reset();
}

void EffectBase::switchOnNow(bool fade)
{
    if (m_switchState.load(std::memory_order_acquire) == kOn)
        return;
    m_switchState.store(kOn, std::memory_order_release);
    switchOn(fade);
}

void EffectBase::switchOff(bool fade)
{
    switch (m_switchState.load(std::memory_order_acquire)) {
    case kOn:
        m_switchState.store(fade ? kSwitchingOff : kOff, std::memory_order_release);
        switchOffEffect(fade);
        break;
    case kSwitchingOff:
        // A running fade-out continues; only a hard switch-off cuts it short.
        if (!fade) {
            m_switchState.store(kOff, std::memory_order_release);
            switchOffEffect(false);
        }
        break;
    default:
        break;
    }
}

void EffectBase::endFadeOut()
{
    int32_t expected = kSwitchingOff;
    m_switchState.compare_exchange_strong(expected, kOff, std::memory_order_acq_rel);
}

} // namespace OVN::DSP

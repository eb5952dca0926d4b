#include "components/cabinets/Air_VT.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

void Air_VT::setAir(float air)
{
    const float target = kLevelScale * air;
    m_target.store(target, std::memory_order_relaxed);
    m_targetChanged.store(true, std::memory_order_release);
}

bool Air_VT::advanceBlock()
{
    const bool fadingOut = m_fadingOut.load(std::memory_order_acquire);
    const bool changed = m_targetChanged.exchange(false, std::memory_order_acq_rel);
    if (changed || (fadingOut && m_blocksLeft == 0 && m_level[0] != 0.0f)) {
        const float target = fadingOut ? 0.0f : m_target.load(std::memory_order_relaxed);
        const float s = (target - m_level[0]) * m_rampStep;
        // A stage that is off takes a new level at once.
        if (s * s < 1e-15f || switchState() == kOff) {
            m_level[0] = m_level[1] = target;
            m_step[0] = m_step[1] = 0.0f;
            m_blocksLeft = 0;
            return fadingOut;
        }
        m_step[0] = m_step[1] = s;
        m_blocksLeft = m_rampBlocks;
        return false;
    }
    if (m_blocksLeft > 0 && --m_blocksLeft == 0) {
        const float target = fadingOut ? 0.0f : m_target.load(std::memory_order_relaxed);
        m_level[0] = m_level[1] = target;
        m_step[0] = m_step[1] = 0.0f;
        return true;
    }
    return fadingOut && m_blocksLeft == 0;
}

void Air_VT::process(float* const* /*inOut*/, int32_t frames)
{
    // The level moves per sample even though no room is mixed in yet.
    m_level[0] += m_step[0] * static_cast<float>(frames);
    m_level[1] += m_step[1] * static_cast<float>(frames);
}

bool Air_VT::init()
{
    m_level[0] = m_level[1] = m_target.load(std::memory_order_relaxed);
    m_level[2] = m_level[3] = 1.0f;
    m_step[0] = m_step[1] = 0.0f;
    m_blocksLeft = 0;
    return true;
}

void Air_VT::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t block = std::max<int32_t>(1, blockSize);
    m_rampBlocks = std::max(1, static_cast<int32_t>(std::lround(0.02 * sampleRate / block)));
    m_rampStep = 1.0f / static_cast<float>(block * m_rampBlocks);
}

void Air_VT::switchOn(bool /*fade*/)
{
    m_fadingOut.store(false, std::memory_order_release);
    m_targetChanged.store(true, std::memory_order_release);
}

void Air_VT::switchOffEffect(bool fade)
{
    if (fade) {
        m_fadingOut.store(true, std::memory_order_release);
        m_targetChanged.store(true, std::memory_order_release);
    }
}

} // namespace OVN::DSP

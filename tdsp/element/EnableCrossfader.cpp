#include "tdsp/element/EnableCrossfader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {
constexpr float kPi = 3.1415927f;
}

EnableCrossfader::EnableCrossfader(std::uint32_t channels, std::uint32_t rampLength)
    : m_channels(channels)
{
    SetRampLength(rampLength);
}

void EnableCrossfader::SetRampLength(std::uint32_t length)
{
    m_rampLength = std::max<std::uint32_t>(length, 1);
    m_ramp.resize(m_rampLength);
    for (std::uint32_t i = 0; i < m_rampLength; ++i)
        m_ramp[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * kPi / static_cast<float>(m_rampLength));
    m_rampPosition = std::min(m_rampPosition, m_rampLength);
}

void EnableCrossfader::SetBypass(bool bypass)
{
    if (bypass == m_bypassTarget)
        return;
    m_bypassTarget = bypass;
    retarget();
}

void EnableCrossfader::ResetTo(bool bypass)
{
    m_bypassTarget = bypass;
    m_state = bypass ? Bypassed : Processed;
    m_rampRunning = false;
    m_rampPosition = 0;
    m_switchAtOnce = true;
}

void EnableCrossfader::retarget()
{
    // Turning round mid-ramp continues from the mirrored position, so the mix stays continuous.
    const auto mirror = [this] {
        if (m_rampRunning)
            m_rampPosition = m_rampPosition < m_rampLength ? m_rampLength - m_rampPosition - 1 : 0;
    };
    switch (m_state) {
    case Processed:
        if (m_bypassTarget)
            m_state = m_switchAtOnce ? Bypassed : FadingToBypass;
        break;
    case FadingToBypass:
        if (!m_bypassTarget) {
            m_state = FadingToProcessed;
            mirror();
        } else if (m_rampRunning && m_rampPosition >= m_rampLength) {
            m_state = Bypassed;
            m_rampRunning = false;
        }
        break;
    case Bypassed:
        if (!m_bypassTarget)
            m_state = m_switchAtOnce ? Processed : FadingToProcessed;
        break;
    case FadingToProcessed:
        if (m_bypassTarget) {
            m_state = FadingToBypass;
            mirror();
        } else if (m_rampRunning && m_rampPosition >= m_rampLength) {
            m_state = Processed;
            m_rampRunning = false;
        }
        break;
    }
    if ((m_state == FadingToBypass || m_state == FadingToProcessed) && !m_rampRunning) {
        m_rampRunning = true;
        m_rampPosition = 0;
    }
}

void EnableCrossfader::Process(std::uint32_t frames, float* const* dry, float* const* output)
{
    std::uint32_t done = 0;
    while (done < frames) {
        if (m_state == Processed)
            return;
        if (m_state == Bypassed) {
            for (std::uint32_t c = 0; c < m_channels; ++c)
                std::memcpy(output[c] + done, dry[c] + done, (frames - done) * sizeof(float));
            return;
        }
        const std::uint32_t count = std::min(frames - done, m_rampLength - std::min(m_rampPosition, m_rampLength));
        const bool toBypass = m_state == FadingToBypass;
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            const float* d = dry[c] + done;
            float* out = output[c] + done;
            const float* w = m_ramp.data() + m_rampPosition;
            if (toBypass)
                for (std::uint32_t i = 0; i < count; ++i)
                    out[i] = w[i] * d[i] + (1.0f - w[i]) * out[i];
            else
                for (std::uint32_t i = 0; i < count; ++i)
                    out[i] = (1.0f - w[i]) * d[i] + w[i] * out[i];
        }
        m_rampPosition += count;
        done += count;
        retarget();
    }
}

} // namespace DSP

#include "tdsp/element/DelayLine.h"

#include <algorithm>
#include <cstring>

namespace DSP {

DelayLine::DelayLine(std::uint32_t maxDelay)
    : m_ring(static_cast<std::size_t>(maxDelay) + 1, 0.0f)
    , m_fadeOutReadPos(maxDelay + 1)
{
}

std::uint32_t DelayLine::getDelay() const { return m_delayPending ? m_pendingDelay : currentDelay(); }

void DelayLine::setDelay(std::uint32_t delay)
{
    if (delay > getMaxDelay())
        return;
    if (!m_fading && !m_delayPending && currentDelay() == delay)
        return;
    if (isFresh()) {
        m_readPos = positionBehindWrite(delay);
        return;
    }
    // A request during a crossfade replaces any earlier one and waits for the crossfade's end.
    m_pendingDelay = delay;
    m_delayPending = true;
}

void DelayLine::startPendingChange()
{
    if (!m_delayPending || m_fading)
        return;
    m_fadeOutReadPos = m_readPos;
    m_readPos = positionBehindWrite(m_pendingDelay);
    m_fadePosition = m_fadeStep;
    m_fading = true;
    m_delayPending = false;
}

void DelayLine::clear()
{
    const std::uint32_t delay = getDelay();
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_fadePosition = 0.0f;
    m_delayPending = false;
    m_fading = false;
    m_writePos = 0;
    m_readPos = delay == 0 ? 0 : size() - delay;
    m_fadeOutReadPos = size();
}

float DelayLine::processSample(float x)
{
    startPendingChange();
    m_ring[m_writePos] = x; // written first, so a delay of 0 returns x itself
    const bool wasFading = m_fading;
    float y;
    if (wasFading)
        y = (1.0f - m_fadePosition) * m_ring[m_fadeOutReadPos] + m_fadePosition * m_ring[m_readPos];
    else
        y = m_ring[m_readPos];
    const std::uint32_t s = size();
    if (++m_writePos == s)
        m_writePos = 0;
    if (++m_readPos == s)
        m_readPos = 0;
    // Modulo rather than a single wrap: a fresh line's marker (the ring size) becomes an index.
    m_fadeOutReadPos = (m_fadeOutReadPos + 1) % s;
    if (wasFading) {
        m_fadePosition += m_fadeStep;
        if (m_fadePosition >= 1.0f)
            m_fading = false;
    }
    return y;
}

void DelayLine::processInPlace(std::uint32_t count, float* samples)
{
    const std::uint32_t s = size();
    if (s == 1)
        return;
    startPendingChange();
    if (m_fading) {
        for (std::uint32_t i = 0; i < count; ++i)
            samples[i] = processSample(samples[i]);
        return;
    }
    if (currentDelay() > 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_ring[m_writePos] = samples[i];
            samples[i] = m_ring[m_readPos];
            if (++m_writePos == s)
                m_writePos = 0;
            if (++m_readPos == s)
                m_readPos = 0;
        }
        m_fadeOutReadPos = static_cast<std::uint32_t>((std::uint64_t{m_fadeOutReadPos} + count) % s);
        return;
    }
    // At delay 0 the samples are the output already; the line only records them.
    if (count >= s) {
        std::memcpy(m_ring.data(), samples + (count - s), s * sizeof(float));
        m_writePos = 0;
        m_readPos = 0;
    } else {
        writeBlock(samples, count);
    }
}

void DelayLine::process(std::span<const float> input, std::span<float> output)
{
    const auto count = static_cast<std::uint32_t>(input.size());
    if (count == 0)
        return;
    if (size() == 1) {
        std::memcpy(output.data(), input.data(), count * sizeof(float));
        return;
    }
    if (m_delayPending || m_fading) {
        std::memcpy(output.data(), input.data(), count * sizeof(float));
        processInPlace(count, output.data());
        return;
    }
    if (count < size()) {
        processShortBlock(input, output);
        return;
    }
    readDelayed(input, output);
    writeWholeRing(input.data(), count);
}

void DelayLine::processShortBlock(std::span<const float> input, std::span<float> output)
{
    const auto count = static_cast<std::uint32_t>(input.size());
    const std::uint32_t delay = currentDelay();
    if (delay == 0) {
        std::memcpy(output.data(), input.data(), count * sizeof(float));
    } else if (delay <= count) {
        readDelayed(input, output);
    } else {
        // The whole output comes from the ring.
        const std::uint32_t first = std::min(count, size() - m_readPos);
        std::memcpy(output.data(), m_ring.data() + m_readPos, first * sizeof(float));
        if (first < count)
            std::memcpy(output.data() + first, m_ring.data(), (count - first) * sizeof(float));
    }
    writeBlock(input.data(), count);
}

void DelayLine::readDelayed(std::span<const float> input, std::span<float> output)
{
    const auto count = static_cast<std::uint32_t>(input.size());
    const std::uint32_t delay = currentDelay();
    if (delay > 0) {
        if (m_readPos < m_writePos) {
            std::memcpy(output.data(), m_ring.data() + m_readPos, delay * sizeof(float));
        } else {
            const std::uint32_t toEnd = size() - m_readPos;
            std::memcpy(output.data(), m_ring.data() + m_readPos, toEnd * sizeof(float));
            std::memcpy(output.data() + toEnd, m_ring.data(), m_writePos * sizeof(float));
        }
    }
    std::memcpy(output.data() + delay, input.data(), (count - delay) * sizeof(float));
}

void DelayLine::writeBlock(const float* block, std::uint32_t count)
{
    const std::uint32_t s = size();
    const std::uint32_t first = std::min(count, s - m_writePos);
    std::memcpy(m_ring.data() + m_writePos, block, first * sizeof(float));
    if (first < count)
        std::memcpy(m_ring.data(), block + first, (count - first) * sizeof(float));
    m_writePos = (m_writePos + count) % s;
    m_readPos += count;
    if (m_readPos >= s)
        m_readPos -= s;
}

void DelayLine::writeWholeRing(const float* block, std::uint32_t count)
{
    // The last S samples of the block move every position once around the ring, so both
    // positions stay where they are.
    const std::uint32_t s = size();
    const float* last = block + (count - s);
    const std::uint32_t toEnd = s - m_writePos;
    std::memcpy(m_ring.data() + m_writePos, last, toEnd * sizeof(float));
    if (m_writePos > 0)
        std::memcpy(m_ring.data(), last + toEnd, m_writePos * sizeof(float));
}

} // namespace DSP

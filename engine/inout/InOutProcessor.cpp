#include "engine/inout/InOutProcessor.h"

#include "engine/comp/AudioSystemData.h"

#include <algorithm>
#include <cmath>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::SignalRecord;

void InOutProcessor::setChannelSets(const SignalRecord& mainBus, const SignalRecord& mixBus,
                                    const SignalRecord& sideChainBus)
{
    m_mainBus = &mainBus;
    m_mixBus = &mixBus;
    m_sideChainBus = &sideChainBus;
}

namespace {

// Copies channel 0 and 1 of a host array into a bus pair; one channel feeds both sides,
// missing channels give silence.
void copyPair(float* const* channels, int32_t count, int32_t offset, int32_t n, const SignalRecord* bus)
{
    if (!bus || bus->buffers.size() < 2)
        return;
    for (int32_t side = 0; side < 2; ++side) {
        float* destination = bus->buffers[static_cast<size_t>(side)];
        const int32_t source = count >= 2 ? side : 0;
        const float* from = (channels && count > 0) ? channels[source] : nullptr;
        if (from)
            std::copy_n(from + offset, n, destination);
        else
            std::fill_n(destination, n, 0.0f);
    }
}

} // namespace

void InOutProcessor::readInput(const AudioSystemData& span, int32_t n) noexcept
{
    copyPair(span.inputs, span.inputCount, span.spanOffset, n, m_mainBus);
    copyPair(span.sideChain, span.sideChainCount, span.spanOffset, n, m_sideChainBus);
    if (m_mixBus)
        for (float* channel : m_mixBus->buffers)
            std::fill_n(channel, n, 0.0f);
}

InOutProcessor::Peaks InOutProcessor::writeOutput(const AudioSystemData& span, int32_t n) noexcept
{
    Peaks peaks;
    if (!m_mainBus || m_mainBus->buffers.size() < 2 || !span.outputs)
        return peaks;
    const int32_t outputs = std::min(span.outputCount, 2);
    for (int32_t side = 0; side < outputs; ++side) {
        float* out = span.outputs[side];
        if (!out)
            continue;
        const float* main = m_mainBus->buffers[static_cast<size_t>(side)];
        const float* mix = m_mixBus ? m_mixBus->buffers[static_cast<size_t>(side)] : nullptr;
        float peak = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float value = main[i] + (mix ? mix[i] : 0.0f);
            out[span.spanOffset + i] = value;
            peak = std::max(peak, std::fabs(value));
        }
        (side == 0 ? peaks.first : peaks.second) = peak;
    }
    if (outputs == 1)
        peaks.second = peaks.first;
    return peaks;
}

void InOutProcessor::setLimiterOnOff(bool on)
{
    m_limiterOn.store(on, std::memory_order_relaxed);
}

} // namespace OVN::VLTR::AUDIO

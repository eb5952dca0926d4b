#include "tdsp/element/BlockAdapter.h"

#include <algorithm>
#include <cstring>

namespace DSP {

BlockAdapter::BlockAdapter(std::uint32_t inputChannels, std::uint32_t outputChannels, std::uint32_t auxChannels)
    : m_inputAccumulators(inputChannels)
    , m_outputQueues(outputChannels)
    , m_outputStaging(outputChannels)
    , m_auxInputs(auxChannels)
    , m_auxOutputs(auxChannels)
{
}

void BlockAdapter::Reserve(std::uint32_t maxCallLength, std::uint32_t blockSize)
{
    if (maxCallLength <= m_maxCallLength && blockSize <= m_reservedBlockSize)
        return;
    m_maxCallLength = std::max(maxCallLength, m_maxCallLength);
    m_reservedBlockSize = std::max(blockSize, m_reservedBlockSize);
    const std::size_t call = m_maxCallLength;
    const std::size_t block = m_reservedBlockSize;
    for (auto& list : m_inputAccumulators)
        list.reserve(block + call);
    // At most B - 1 samples wait, then a call's processed blocks join them.
    for (auto& list : m_outputQueues)
        list.reserve(2 * block + call);
    for (auto& list : m_outputStaging)
        list.reserve(block + call);
    for (auto* set : {&m_auxInputs, &m_auxOutputs})
        for (auto& list : *set)
            list.reserve(2 * block + call);
}

void BlockAdapter::SetBlockSize(std::uint32_t blockSize)
{
    m_blockSize = blockSize;
    Reserve(m_maxCallLength, blockSize);
}

void BlockAdapter::Reset()
{
    if (m_alreadyReset)
        return;
    m_alreadyReset = true;
    const std::uint32_t latency = m_blockSize > 0 ? m_blockSize - 1 : 0;
    if (!m_inCall) {
        for (auto& list : m_inputAccumulators)
            list.clear();
        m_accumulated = 0;
        for (auto* set : {&m_outputQueues, &m_auxInputs, &m_auxOutputs})
            for (auto& list : *set)
                list.assign(latency, 0.0f);
        m_delivered = 0;
        m_consumed = 0;
    } else if (m_blockSize > 0) {
        for (auto* set : {&m_outputQueues, &m_auxInputs, &m_auxOutputs})
            for (auto& list : *set)
                std::fill(list.begin(), list.end(), 0.0f);
    }
}

std::uint32_t BlockAdapter::effectiveCount(float* const* lists, std::uint32_t count)
{
    // A stereo adapter given a list whose second channel is missing works on one channel.
    if (count == 2 && lists != nullptr && lists[1] == nullptr)
        return 1;
    return count;
}

void BlockAdapter::SetUp(std::uint32_t frames, float* const* inputs, std::uint32_t inputCount,
                         float* const* outputs, std::uint32_t outputCount, Marker startMarker, Marker endMarker)
{
    m_inCall = true;
    m_passThroughDone = false;
    m_callFrames = frames;
    m_callInputs = inputs;
    m_callOutputs = outputs;
    m_inputChannels = std::min(effectiveCount(inputs, inputCount), numInputChannels());
    m_outputChannels = outputs ? effectiveCount(outputs, outputCount) : m_inputChannels;
    m_outputChannels = std::min(m_outputChannels, numOutputChannels());
    m_consumed = 0;
    if (m_blockSize == 0) {
        m_chunkStartMarker = startMarker;
        m_chunkEndMarker = endMarker;
        return;
    }
    const std::uint32_t before = m_accumulated;
    for (std::uint32_t c = 0; c < m_inputChannels; ++c)
        m_inputAccumulators[c].insert(m_inputAccumulators[c].end(), inputs[c], inputs[c] + frames);
    m_accumulated += frames;
    // Markers become offsets into the accumulators; a call without one keeps an earlier one
    // that has not been handed out yet.
    if (startMarker)
        m_chunkStartMarker = *startMarker + before;
    if (endMarker)
        m_chunkEndMarker = *endMarker + before;
}

bool BlockAdapter::NextChunk(std::uint32_t& frames, float** chunkInputs, float** chunkOutputs, Marker& startMarker,
                             Marker& endMarker)
{
    if (m_blockSize == 0) {
        if (m_passThroughDone)
            return false;
        m_passThroughDone = true;
        frames = m_callFrames;
        for (std::uint32_t c = 0; c < m_inputChannels; ++c)
            chunkInputs[c] = m_callInputs[c];
        float* const* outputs = m_callOutputs ? m_callOutputs : m_callInputs;
        for (std::uint32_t c = 0; c < m_outputChannels; ++c)
            chunkOutputs[c] = outputs[c];
        startMarker = m_chunkStartMarker;
        endMarker = m_chunkEndMarker;
        m_alreadyReset = false;
        return true;
    }
    const std::uint32_t block = m_blockSize;
    if (m_accumulated < m_consumed + block)
        return false;
    frames = block;
    for (std::uint32_t c = 0; c < m_inputChannels; ++c)
        chunkInputs[c] = m_inputAccumulators[c].data() + m_consumed;
    if (m_callOutputs) {
        for (std::uint32_t c = 0; c < m_outputChannels; ++c) {
            auto& staging = m_outputStaging[c];
            const std::size_t at = staging.size();
            staging.resize(at + block, 0.0f);
            chunkOutputs[c] = staging.data() + at;
        }
    } else {
        for (std::uint32_t c = 0; c < m_outputChannels; ++c)
            chunkOutputs[c] = chunkInputs[c];
    }
    const auto inside = [&](const Marker& marker) -> Marker {
        if (marker && *marker >= m_consumed && *marker < m_consumed + block)
            return *marker - m_consumed;
        return std::nullopt;
    };
    startMarker = inside(m_chunkStartMarker);
    endMarker = inside(m_chunkEndMarker);
    m_consumed += block;
    m_alreadyReset = false;
    return true;
}

void BlockAdapter::Finish(bool write)
{
    if (m_blockSize == 0)
        return;
    const std::uint32_t frames = m_callFrames;
    const std::uint32_t processedCount = m_consumed;
    float* const* targets = m_callOutputs ? m_callOutputs : m_callInputs;
    for (std::uint32_t c = 0; c < m_outputChannels; ++c) {
        const float* processed = m_callOutputs ? m_outputStaging[c].data() : m_inputAccumulators[c].data();
        auto& queue = m_outputQueues[c];
        queue.insert(queue.end(), processed, processed + processedCount);
        const std::uint32_t available = static_cast<std::uint32_t>(std::min<std::size_t>(queue.size(), frames));
        if (write) {
            std::memcpy(targets[c], queue.data(), available * sizeof(float));
            // Only short after a misuse (no reset after a change of block size): pad with silence.
            std::fill(targets[c] + available, targets[c] + frames, 0.0f);
        }
        queue.erase(queue.begin(), queue.begin() + available);
    }
    for (std::uint32_t c = 0; c < m_inputChannels; ++c) {
        auto& accumulator = m_inputAccumulators[c];
        accumulator.erase(accumulator.begin(), accumulator.begin() + processedCount);
    }
    for (auto& staging : m_outputStaging)
        staging.clear();
    m_accumulated -= processedCount;
    // Markers handed out with a block are gone; the others move with the accumulators.
    const auto lower = [&](Marker& marker) {
        if (!marker)
            return;
        if (*marker < processedCount)
            marker.reset();
        else
            *marker -= processedCount;
    };
    lower(m_chunkStartMarker);
    lower(m_chunkEndMarker);
    m_consumed = 0;
}

void BlockAdapter::EndCall()
{
    m_inCall = false;
    m_callInputs = nullptr;
    m_callOutputs = nullptr;
    m_inputChannels = 0;
    m_outputChannels = 0;
    m_callFrames = 0;
    m_consumed = 0;
    if (m_blockSize == 0) {
        m_chunkStartMarker.reset();
        m_chunkEndMarker.reset();
    }
}

} // namespace DSP

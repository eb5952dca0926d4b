#pragma once
// Cuts the blocks handed to one input bus of an element into the chunks the element processes:
// the whole call (pass-through), or fixed blocks of B samples collected across calls, whose
// processed output comes back exactly B - 1 samples late. Reserved on the control side; used on
// the audio thread under the host lock, where calls within the reserved length allocate nothing.

#include <cstdint>
#include <optional>
#include <vector>

namespace DSP {

class BlockAdapter {
public:
    using Marker = std::optional<std::uint32_t>;

    BlockAdapter(std::uint32_t inputChannels, std::uint32_t outputChannels, std::uint32_t auxChannels);

    // Capacity for calls up to maxCallLength and blocks up to blockSize; never shrinks.
    void Reserve(std::uint32_t maxCallLength, std::uint32_t blockSize);
    // Gives the adapter a fixed block size (0: pass-through) and the capacity for it.
    void SetBlockSize(std::uint32_t blockSize);
    void ClearAlreadyReset() { m_alreadyReset = false; }
    void Reset();

    // Starts a call. inputs hold inputCount lists; outputs (null when the element processes in
    // place) hold outputCount lists.
    void SetUp(std::uint32_t frames, float* const* inputs, std::uint32_t inputCount, float* const* outputs,
               std::uint32_t outputCount, Marker startMarker, Marker endMarker);
    // The next chunk: its length and channel lists, and the markers that fall inside it.
    bool NextChunk(std::uint32_t& frames, float** chunkInputs, float** chunkOutputs, Marker& startMarker,
                   Marker& endMarker);
    // Fixed block size only: returns exactly the call's frames per output channel, oldest first
    // (copied to the caller's buffers only when write is set) and keeps the rest for later.
    void Finish(bool write);
    // Forgets the call's lists and counts.
    void EndCall();

    std::uint32_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetMaxCallLength() const { return m_maxCallLength; }
    std::uint32_t GetReservedBlockSize() const { return m_reservedBlockSize; }
    bool IsAlreadyReset() const { return m_alreadyReset; }
    std::uint32_t numInputChannels() const { return static_cast<std::uint32_t>(m_inputAccumulators.size()); }
    std::uint32_t numOutputChannels() const { return static_cast<std::uint32_t>(m_outputQueues.size()); }

private:
    static std::uint32_t effectiveCount(float* const* lists, std::uint32_t count);

    std::uint32_t m_blockSize = 0;
    std::uint32_t m_maxCallLength = 0;
    std::uint32_t m_reservedBlockSize = 0;
    bool m_alreadyReset = true;
    std::vector<std::vector<float>> m_inputAccumulators;
    std::vector<std::vector<float>> m_outputQueues;
    std::vector<std::vector<float>> m_outputStaging;
    std::vector<std::vector<float>> m_auxInputs;
    std::vector<std::vector<float>> m_auxOutputs;
    std::uint32_t m_delivered = 0;
    bool m_inCall = false;
    float* const* m_callInputs = nullptr;
    float* const* m_callOutputs = nullptr;
    std::uint32_t m_inputChannels = 0;
    std::uint32_t m_outputChannels = 0;
    Marker m_chunkStartMarker;
    Marker m_chunkEndMarker;
    std::uint32_t m_callFrames = 0;
    std::uint32_t m_consumed = 0;
    // Samples waiting in the accumulators (kept apart so that an adapter without channels
    // still counts).
    std::uint32_t m_accumulated = 0;
    bool m_passThroughDone = false;
};

} // namespace DSP

#pragma once
// A small element for tests: counts the hooks the base calls, reports a settable latency and
// activity, and runs a settable function over each processed chunk.

#include "tdsp/element/ElementImpl.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tdsp_test {

class TestElement : public DSP::ElementImpl {
public:
    TestElement(DSP::ElementHost* host, float sampleRate = 44100.0f,
                DSP::ChannelConfig config = DSP::ChannelConfig::Stereo, Options options = Options{},
                String name = "Test Element")
        : ElementImpl(host, std::move(name), sampleRate, config, options)
    {
    }

    void DispatchParamChanges() override {}
    std::uint32_t GetNumParams() const override { return 0; }
    DSP::ParamValue GetParamValue(DSP::ElementThreadID, const String&) const override { return 0.0f; }
    bool SetParamValue(DSP::ElementThreadID, const String&, const DSP::ParamValue&) override { return false; }
    const DSP::ElementParamMap& GetParamMap() const override { return params; }
    DSP::ElementParamMap& GetParams() override { return params; }
    const DSP::ElementParamInfo& GetParam(const String&) const override { return info; }
    Controller::ControllerSet* GetControllerSet() override { return nullptr; }
    bool AcceptsFormatChange(float, DSP::ChannelConfig) const override { return acceptsFormatChange; }
    bool IsActive(DSP::ElementThreadID) const override { return active.load(); }

    // Per chunk: (bus, frames, channels).
    std::function<void(std::uint32_t, std::uint32_t, float**)> process;
    std::vector<std::uint32_t> chunkLengths;
    std::vector<std::uint32_t> offsets;
    std::atomic<int> resets{0};
    int suspends = 0;
    int resumes = 0;
    int formatChanges = 0;
    int drained = 0;
    int afterService = 0;
    std::uint32_t latency = 0;
    std::uint32_t maxLatency = 0;
    std::uint32_t tail = 0;
    std::uint32_t extraMemory = 0;
    bool acceptsFormatChange = false;
    bool needsProcessing = true;
    bool modifiesAudio = true;
    std::atomic<bool> active{true};
    // This element has no parameters.
    DSP::ElementParamMap params;
    DSP::ElementParamInfo info;

    // The latency-compensated dry block of each call.
    std::function<void(std::uint32_t, float**)> onDry;
    // Side-chain channel pointers handed to the base (null: none).
    float** sideChain = nullptr;

    using ElementImpl::GetChunkEndMarker;
    using ElementImpl::GetChunkStartMarker;
    using ElementImpl::GetCurrentInputs;
    using ElementImpl::GetOffsetInCall;

protected:
    std::uint32_t latencySamplesImpl(DSP::ElementThreadID) const override { return latency; }
    std::uint32_t maxLatencySamplesImpl() const override { return maxLatency; }
    std::uint32_t tailSamplesImpl() const override { return tail; }
    void OnReset() override { ++resets; }
    void OnSuspend() override { ++suspends; }
    void OnResume() override { ++resumes; }
    bool OnFormatChanged() override
    {
        ++formatChanges;
        return true;
    }
    std::uint32_t GetExtraMemoryBytes() const override { return extraMemory; }
    bool NeedsProcessing() const override { return needsProcessing; }
    bool ModifiesAudio() const override { return modifiesAudio; }
    void OnCommandQueueDrained() override { ++drained; }
    float** getSideChainInputs() override { return sideChain; }
    void DryAudioHook(std::uint32_t frames, float** dry) override
    {
        if (onDry)
            onDry(frames, dry);
    }
    void AfterServiceCommands() override { ++afterService; }
    void ProcessBusImpl(std::uint32_t bus, std::uint32_t frames, float** channels) override
    {
        chunkLengths.push_back(frames);
        offsets.push_back(GetOffsetInCall());
        if (process)
            process(bus, frames, channels);
    }
};

} // namespace tdsp_test

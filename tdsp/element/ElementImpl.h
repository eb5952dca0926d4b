#pragma once
// The one base implementation of the element interface: identity and format, input buses with
// their block adapters, children, the command mailbox, suspension and reset state, and the
// enable machinery (bypass crossfade against a latency-compensated dry path) of a top-level
// element. Derived elements override the protected hooks. Processing runs on the audio side
// under the host lock; construction, format changes and queries on the control side.

#include "tdsp/dispatcher/HostTimelineInfo.h"
#include "tdsp/element/DSPCommandMailbox.h"
#include "tdsp/element/Element.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace DSP {

class BlockAdapter;
class DelayLine;
class ElementHost;
class EnableCrossfader;

class ElementImpl : public Element, public DSPCommandMailbox {
public:
    struct Options {
        // Length of the enable crossfade; the ramp is round(time × sample rate) samples.
        float crossfadeTime = 0.01f;
        std::uint32_t sideChainInputSets = 0;
        std::uint32_t auxOutputSets = 0;
        std::uint32_t inputBuses = 1;
        bool markerFlag = false;
    };

    // The host must outlive the element.
    ElementImpl(ElementHost* host, String name, float sampleRate, ChannelConfig config, Options options);
    ~ElementImpl() override;

    String GetName() const override;
    void ServiceCommands() override;
    std::uint32_t GetNumChildren() const override;
    Element* GetChild(std::uint32_t index) override;
    const Element* GetChildConst(std::uint32_t index) const override;
    bool AcceptsFormatChange(float sampleRate, ChannelConfig config) const override;
    bool ChangeFormat(float sampleRate, ChannelConfig config) override;
    float GetSampleRate() const override;
    ChannelConfig GetChannelConfig() const override;
    std::uint32_t GetNumChannels() const override;
    std::uint32_t GetLatencySamples(ElementThreadID side) const override { return latencySamplesImpl(side); }
    std::uint32_t GetMaxLatencySamples() const override { return maxLatencySamplesImpl(); }
    std::uint32_t GetTailSamples() const override { return tailSamplesImpl(); }
    bool RequiresFullOfflineBlocks() const override { return requiresFullOfflineBlocksImpl(); }
    void SetMode(std::uint32_t mode) override;
    std::uint32_t GetMode() const override;
    std::uint32_t GetNumInputBuses() const override;
    void BeginSuspend() override;
    void EndSuspend() override;
    void Reset() override;
    void Process(std::uint32_t frames, float** channels) override { ProcessBus(0, frames, channels); }
    void ProcessBus(std::uint32_t bus, std::uint32_t frames, float** channels) override;
    void PostCommand(DSPCommand* command) override;
    void ForwardedHook(std::uint32_t code, void* argument) override { forwardedHookImpl(code, argument); }
    void SetEnabled(bool on) override;
    void ResetForProcessing() override;

    virtual std::uint32_t GetRequiredMemoryBytes() const;
    virtual void ResetAndNotify();
    virtual std::uint32_t GetMaxBlockSize() const;
    // Offline block settings: block size and whether blocks must be whole.
    virtual void GetOfflineBlockSettings(std::uint32_t& blockSize, bool& fullBlocks) const;

    // Runs the commands waiting for the audio side: children first, then this element's.
    // Audio side, or the control side while it holds the host lock and no audio runs.
    void executePendingCommands();
    // Posts a command that stops this element and its descendants from running commands.
    void PauseDSPCommandQueueUI();
    bool IsCommandQueuePaused() const;

    ElementHost* GetHost();
    const ElementHost* GetHost() const;
    void AddChild(Element* child);
    const std::vector<Element*>& GetChildren() const;
    void SetParent(Element* parent);
    bool HasParent() const;
    Element* GetParent() const;
    bool IsEnabled() const;
    bool IsClean() const;
    void ClearClean();
    void SetMarkerFlag();
    bool GetMarkerFlag() const;
    void SetStreamMarkers(std::optional<std::uint32_t> start, std::optional<std::uint32_t> end);
    void SetHostTimeline(const HostTimelineInfo& info);
    void ClearHostTimeline();
    const std::optional<HostTimelineInfo>& GetHostTimeline() const;
    // B - 1 of the first bus adapter; 0 in pass-through mode.
    std::uint32_t GetBlockAdapterLatency() const;
    void PrepareBlockAdapters(std::uint32_t fixedBlockSize);
    void SetFixedBlockSize(std::uint32_t fixedBlockSize);
    std::uint32_t GetSuspendCount() const;

    // Inspection of the processing machinery.
    const BlockAdapter& GetBlockAdapter(std::uint32_t bus) const;
    const EnableCrossfader& GetEnableCrossfader() const;
    // The latency-compensation lines of a bus (empty until enabled).
    const std::vector<DelayLine>& GetLatencyLines(std::uint32_t bus) const;

protected:
    virtual std::uint32_t latencySamplesImpl(ElementThreadID) const { return 0; }
    virtual std::uint32_t maxLatencySamplesImpl() const { return 0; }
    virtual std::uint32_t tailSamplesImpl() const { return 0; }
    virtual void OnReset() {}
    virtual void ProcessImpl(std::uint32_t, float**) {}
    virtual void ProcessBusImpl(std::uint32_t bus, std::uint32_t frames, float** channels);
    virtual bool OnFormatChanged() { return true; }
    virtual float** getSideChainInputs() { return nullptr; }
    virtual float** getAuxOutputs() { return nullptr; }
    virtual void reservedHook2() {}
    virtual bool ModifiesAudio() const { return true; }
    virtual bool UsesFullResetBetweenRegions() const { return true; }
    virtual void OnResetAndNotify() {}
    virtual bool NeedsProcessing() const { return true; }
    virtual bool ExecutesCommandsItself() const { return false; }
    virtual void OnParamsChanged(bool) {}
    virtual void AfterServiceCommands() {}
    virtual void OnCommandQueueDrained() {}
    virtual void forwardedHookImpl(std::uint32_t, void*) {}
    virtual void OnSuspend() {}
    virtual void OnResume() {}
    virtual bool requiresFullOfflineBlocksImpl() const { return false; }
    virtual std::uint32_t GetExtraMemoryBytes() const { return 0; }

    // Valid only while ProcessBusImpl runs: the chunk's channel lists, how far into the call
    // the chunk starts, and the stream markers that fall inside it.
    float** GetCurrentInputs() const;
    float** GetCurrentOutputs() const;
    std::uint32_t GetOffsetInCall() const;
    std::optional<std::uint32_t> GetChunkStartMarker() const;
    std::optional<std::uint32_t> GetChunkEndMarker() const;

private:
    struct Block;
    class PauseDSPCommandQueueCommand;

    void retire(DSPCommand* command);
    void pauseCommandQueueTree();
    void rebuildLatencyStore();

    Block* m_block;
};

} // namespace DSP

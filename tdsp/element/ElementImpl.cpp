#include "tdsp/element/ElementImpl.h"

#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/dispatcher/PooledFloatBuffer.h"
#include "tdsp/element/BlockAdapter.h"
#include "tdsp/element/DSPCommand.h"
#include "tdsp/element/DSPCommandQueue.h"
#include "tdsp/element/DelayLine.h"
#include "tdsp/element/EnableCrossfader.h"
#include "tdsp/util/NamedLock.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace DSP {

namespace {

std::uint32_t rampLengthFor(float crossfadeTime, float sampleRate)
{
    // Half away from zero.
    return static_cast<std::uint32_t>(std::lround(crossfadeTime * sampleRate));
}

} // namespace

// The element's state, in one 64-byte aligned block; the two command queues start on lines of
// their own.
struct alignas(64) ElementImpl::Block {
    ElementHost* host = nullptr;
    String name;
    std::optional<String> displayName;
    float sampleRate = 0.0f;
    ChannelConfig channelConfig = ChannelConfig::Mono;
    std::uint32_t channels = 0;
    std::uint32_t sideChainInputSets = 0;
    std::uint32_t auxOutputSets = 0;
    std::uint32_t inputBuses = 0;
    std::vector<std::unique_ptr<BlockAdapter>> busAdapters;
    std::vector<float*> chunkInputs;
    std::vector<float*> chunkOutputs;
    std::vector<float*> callInputs;
    std::vector<float*> callOutputs;
    float** currentInputs = nullptr;
    float** currentOutputs = nullptr;
    std::uint32_t offsetInCall = 0;
    std::int32_t suspendCount = 0;
    bool clean = false;
    bool commandQueuePaused = false;
    std::uint32_t mode = 0;
    std::optional<std::uint32_t> streamStartMarker;
    std::optional<std::uint32_t> streamEndMarker;
    std::optional<std::uint32_t> chunkStartMarker;
    std::optional<std::uint32_t> chunkEndMarker;
    std::optional<HostTimelineInfo> hostTimeline;
    std::vector<Element*> children;
    DSPCommandQueue toAudio;
    DSPCommandQueue fromAudio;
    // Read by the audio side before it takes the host lock (to take its scratch).
    std::atomic<bool> enabled{false};
    std::vector<std::vector<DelayLine>> latencyStore;
    std::unique_ptr<EnableCrossfader> crossfader;
    float crossfadeTime = 0.01f;
    bool active = true;
    Element* parent = nullptr;
    bool markerFlag = false;

    std::uint32_t inputListSize() const { return (sideChainInputSets + 1) * channels; }
    std::uint32_t outputListSize() const { return (auxOutputSets + 1) * channels; }

    void resizeChannelLists()
    {
        chunkInputs.assign(inputListSize(), nullptr);
        callInputs.assign(inputListSize(), nullptr);
        chunkOutputs.assign(outputListSize(), nullptr);
        callOutputs.assign(outputListSize(), nullptr);
    }
};

// Stops an element and its descendants from running further commands.
class ElementImpl::PauseDSPCommandQueueCommand : public DSPCommand {
public:
    explicit PauseDSPCommandQueueCommand(ElementImpl* element) : m_element(element) {}
    bool ExecuteOnAudioThread() override
    {
        m_element->pauseCommandQueueTree();
        return false;
    }

private:
    ElementImpl* m_element;
};

ElementImpl::ElementImpl(ElementHost* host, String name, float sampleRate, ChannelConfig config, Options options)
    : m_block(new Block())
{
    Block& b = *m_block;
    b.host = host;
    b.name = std::move(name);
    b.sampleRate = sampleRate;
    b.channelConfig = config;
    b.channels = DSP::GetNumChannels(config);
    b.sideChainInputSets = options.sideChainInputSets;
    b.auxOutputSets = options.auxOutputSets;
    b.inputBuses = options.inputBuses;
    b.crossfadeTime = options.crossfadeTime;
    b.markerFlag = options.markerFlag;
    b.resizeChannelLists();
    b.latencyStore.resize(b.inputBuses);
    b.crossfader = std::make_unique<EnableCrossfader>(b.channels, rampLengthFor(b.crossfadeTime, sampleRate));
    const std::uint32_t maxBlock = host->GetMaxBlockSize();
    for (std::uint32_t bus = 0; bus < b.inputBuses; ++bus) {
        auto adapter = std::make_unique<BlockAdapter>(b.inputListSize(), b.outputListSize(), 0);
        adapter->Reserve(maxBlock, 0);
        b.busAdapters.push_back(std::move(adapter));
    }
}

ElementImpl::~ElementImpl()
{
    // No command outlives its element, and none runs after it.
    DSPCommand* command = nullptr;
    while (m_block->toAudio.pop(command))
        retire(command);
    while (m_block->fromAudio.pop(command))
        retire(command);
    delete m_block;
}

void ElementImpl::retire(DSPCommand* command)
{
    m_block->host->OnCommandDone(this, command);
    delete command;
}

String ElementImpl::GetName() const { return m_block->name; }

std::uint32_t ElementImpl::GetNumChildren() const { return static_cast<std::uint32_t>(m_block->children.size()); }

Element* ElementImpl::GetChild(std::uint32_t index)
{
    return index < m_block->children.size() ? m_block->children[index] : nullptr;
}

const Element* ElementImpl::GetChildConst(std::uint32_t index) const
{
    return index < m_block->children.size() ? m_block->children[index] : nullptr;
}

bool ElementImpl::AcceptsFormatChange(float, ChannelConfig) const { return false; }

bool ElementImpl::ChangeFormat(float sampleRate, ChannelConfig config)
{
    if (!AcceptsFormatChange(sampleRate, config))
        return false;
    Block& b = *m_block;
    if (sampleRate == b.sampleRate && config == b.channelConfig)
        return true;
    const std::uint32_t channels = DSP::GetNumChannels(config);
    const std::uint32_t rampLength = rampLengthFor(b.crossfadeTime, sampleRate);
    if (channels == b.channels)
        b.crossfader->SetRampLength(rampLength);
    else
        b.crossfader = std::make_unique<EnableCrossfader>(channels, rampLength);
    b.sampleRate = sampleRate;
    b.channelConfig = config;
    b.channels = channels;
    for (auto& adapter : b.busAdapters) {
        auto replacement = std::make_unique<BlockAdapter>(b.inputListSize(), b.outputListSize(), 0);
        replacement->Reserve(adapter->GetMaxCallLength(), adapter->GetReservedBlockSize());
        if (adapter->GetBlockSize() > 0) {
            replacement->SetBlockSize(adapter->GetBlockSize());
            replacement->ClearAlreadyReset();
            replacement->Reset();
        }
        adapter = std::move(replacement);
    }
    b.resizeChannelLists();
    // An enabled element needs one delay line per channel, and scratch for them, before its
    // next block.
    if (b.enabled && b.parent == nullptr && b.inputBuses > 0 && b.latencyStore.front().size() != channels) {
        rebuildLatencyStore();
        b.host->ReserveMemory(GetRequiredMemoryBytes());
    }
    return OnFormatChanged();
}

float ElementImpl::GetSampleRate() const { return m_block->sampleRate; }
ChannelConfig ElementImpl::GetChannelConfig() const { return m_block->channelConfig; }
std::uint32_t ElementImpl::GetNumChannels() const { return m_block->channels; }
void ElementImpl::SetMode(std::uint32_t mode) { m_block->mode = mode; }
std::uint32_t ElementImpl::GetMode() const { return m_block->mode; }
std::uint32_t ElementImpl::GetNumInputBuses() const { return m_block->inputBuses; }

void ElementImpl::BeginSuspend()
{
    if (++m_block->suspendCount != 1)
        return;
    OnSuspend();
    for (Element* child : m_block->children)
        child->BeginSuspend();
}

void ElementImpl::EndSuspend()
{
    // An unmatched end behaves like the end of a one-level suspension.
    if (m_block->suspendCount == 0)
        m_block->suspendCount = 1;
    if (--m_block->suspendCount != 0)
        return;
    OnResume();
    for (Element* child : m_block->children)
        child->EndSuspend();
}

std::uint32_t ElementImpl::GetSuspendCount() const { return static_cast<std::uint32_t>(m_block->suspendCount); }

void ElementImpl::Reset()
{
    Block& b = *m_block;
    std::lock_guard<Util::CriticalSection> guard(*b.host->GetLock().criticalSection);
    for (auto& adapter : b.busAdapters)
        adapter->Reset();
    b.streamStartMarker.reset();
    b.streamEndMarker.reset();
    if (!b.clean)
        OnReset();
    for (auto& lines : b.latencyStore)
        for (DelayLine& line : lines)
            line.clear();
    b.active = IsActive(ElementThreadID::Audio);
    b.crossfader->ResetTo(!b.active);
    b.clean = true;
}

void ElementImpl::ResetAndNotify()
{
    Block& b = *m_block;
    std::lock_guard<Util::CriticalSection> guard(*b.host->GetLock().criticalSection);
    for (auto& adapter : b.busAdapters)
        adapter->Reset();
    b.streamStartMarker.reset();
    b.streamEndMarker.reset();
    OnResetAndNotify();
}

void ElementImpl::ResetForProcessing()
{
    m_block->clean = false;
    for (auto& adapter : m_block->busAdapters)
        adapter->ClearAlreadyReset();
    Reset();
}

void ElementImpl::rebuildLatencyStore()
{
    Block& b = *m_block;
    const std::uint32_t maxLatency = GetMaxLatencySamples();
    for (auto& lines : b.latencyStore) {
        lines.clear();
        lines.reserve(b.channels);
        for (std::uint32_t c = 0; c < b.channels; ++c)
            lines.emplace_back(maxLatency);
    }
}

void ElementImpl::SetEnabled(bool on)
{
    Block& b = *m_block;
    // Only a top-level element owns the bypass crossfade and the dry path.
    if (b.parent != nullptr)
        return;
    std::lock_guard<Util::CriticalSection> guard(*b.host->GetLock().criticalSection);
    b.enabled = on;
    if (!on || b.inputBuses == 0)
        return;
    if (b.latencyStore.front().size() != b.channels) {
        rebuildLatencyStore();
        b.host->ReserveMemory(GetRequiredMemoryBytes());
    }
}

std::uint32_t ElementImpl::GetRequiredMemoryBytes() const
{
    const Block& b = *m_block;
    std::uint32_t bytes = 0;
    for (const Element* child : b.children)
        if (const auto* impl = dynamic_cast<const ElementImpl*>(child))
            bytes = std::max(bytes, impl->GetRequiredMemoryBytes());
    if (b.enabled) {
        const std::uint32_t samples = b.host->GetMaxBlockSize() * b.channels;
        if (samples != 0)
            bytes += samples * 4 + 4;
        if (b.channels != 0)
            bytes += b.channels * 8 + 8;
    }
    return bytes + GetExtraMemoryBytes();
}

std::uint32_t ElementImpl::GetMaxBlockSize() const { return m_block->host->GetMaxBlockSize(); }

void ElementImpl::GetOfflineBlockSettings(std::uint32_t& blockSize, bool& fullBlocks) const
{
    blockSize = 32;
    fullBlocks = true;
}

ElementHost* ElementImpl::GetHost() { return m_block->host; }
const ElementHost* ElementImpl::GetHost() const { return m_block->host; }

void ElementImpl::AddChild(Element* child)
{
    m_block->children.push_back(child);
    if (auto* impl = dynamic_cast<ElementImpl*>(child))
        impl->SetParent(this);
}

const std::vector<Element*>& ElementImpl::GetChildren() const { return m_block->children; }
void ElementImpl::SetParent(Element* parent) { m_block->parent = parent; }
bool ElementImpl::HasParent() const { return m_block->parent != nullptr; }
Element* ElementImpl::GetParent() const { return m_block->parent; }
bool ElementImpl::IsEnabled() const { return m_block->enabled; }
bool ElementImpl::IsClean() const { return m_block->clean; }
void ElementImpl::ClearClean() { m_block->clean = false; }
void ElementImpl::SetMarkerFlag() { m_block->markerFlag = true; }
bool ElementImpl::GetMarkerFlag() const { return m_block->markerFlag; }

void ElementImpl::SetStreamMarkers(std::optional<std::uint32_t> start, std::optional<std::uint32_t> end)
{
    m_block->streamStartMarker = start;
    m_block->streamEndMarker = end;
}

void ElementImpl::SetHostTimeline(const HostTimelineInfo& info) { m_block->hostTimeline = info; }
void ElementImpl::ClearHostTimeline() { m_block->hostTimeline.reset(); }
const std::optional<HostTimelineInfo>& ElementImpl::GetHostTimeline() const { return m_block->hostTimeline; }

std::uint32_t ElementImpl::GetBlockAdapterLatency() const
{
    if (m_block->busAdapters.empty())
        return 0;
    const std::uint32_t size = m_block->busAdapters.front()->GetBlockSize();
    return size > 0 ? size - 1 : 0;
}

void ElementImpl::PrepareBlockAdapters(std::uint32_t fixedBlockSize)
{
    const std::uint32_t maxBlock = GetMaxBlockSize();
    for (auto& adapter : m_block->busAdapters)
        adapter->Reserve(maxBlock, fixedBlockSize);
}

void ElementImpl::SetFixedBlockSize(std::uint32_t fixedBlockSize)
{
    std::lock_guard<Util::CriticalSection> guard(*m_block->host->GetLock().criticalSection);
    for (auto& adapter : m_block->busAdapters) {
        if (adapter->GetBlockSize() == fixedBlockSize)
            continue;
        adapter->SetBlockSize(fixedBlockSize);
        adapter->ClearAlreadyReset();
        adapter->Reset();
    }
}

const BlockAdapter& ElementImpl::GetBlockAdapter(std::uint32_t bus) const { return *m_block->busAdapters.at(bus); }
const EnableCrossfader& ElementImpl::GetEnableCrossfader() const { return *m_block->crossfader; }
const std::vector<DelayLine>& ElementImpl::GetLatencyLines(std::uint32_t bus) const
{
    return m_block->latencyStore.at(bus);
}

float** ElementImpl::GetCurrentInputs() const { return m_block->currentInputs; }
float** ElementImpl::GetCurrentOutputs() const { return m_block->currentOutputs; }
std::uint32_t ElementImpl::GetOffsetInCall() const { return m_block->offsetInCall; }
std::optional<std::uint32_t> ElementImpl::GetChunkStartMarker() const { return m_block->chunkStartMarker; }
std::optional<std::uint32_t> ElementImpl::GetChunkEndMarker() const { return m_block->chunkEndMarker; }

void ElementImpl::ProcessBusImpl(std::uint32_t bus, std::uint32_t frames, float** channels)
{
    if (bus == 0)
        ProcessImpl(frames, channels);
}

// --- Command mailbox --------------------------------------------------------------------------

bool ElementImpl::IsCommandQueuePaused() const { return m_block->commandQueuePaused; }

void ElementImpl::pauseCommandQueueTree()
{
    if (m_block->commandQueuePaused)
        return;
    m_block->commandQueuePaused = true;
    for (Element* child : m_block->children)
        if (auto* impl = dynamic_cast<ElementImpl*>(child))
            impl->pauseCommandQueueTree();
}

void ElementImpl::PauseDSPCommandQueueUI() { PostCommand(new PauseDSPCommandQueueCommand(this)); }

void ElementImpl::executePendingCommands()
{
    Block& b = *m_block;
    if (b.commandQueuePaused)
        return;
    for (Element* child : b.children)
        if (auto* impl = dynamic_cast<ElementImpl*>(child))
            impl->executePendingCommands();
    // A command is taken only while the way back has room, so the audio side never has to
    // allocate for it; the rest wait in order for the next block.
    DSPCommand* command = nullptr;
    while (b.fromAudio.canPushWithoutAllocating()) {
        if (!b.toAudio.pop(command)) {
            OnCommandQueueDrained();
            return;
        }
        if (command->IsActive() && !command->ExecuteOnAudioThread())
            command->Deactivate();
        b.fromAudio.tryPushWithoutAllocating(command);
        if (b.commandQueuePaused)
            return;
    }
}

void ElementImpl::PostCommand(DSPCommand* command)
{
    Block& b = *m_block;
    std::unique_ptr<DSPCommand> owned(command);
    b.host->OnCommandPosted(this, command);
    const auto queueForAudio = [&] {
        try {
            b.toAudio.push(command);
            owned.release();
        } catch (...) {
            // The mailbox owns the command: it is retired rather than lost.
            owned.release();
            retire(command);
            throw;
        }
    };
    if (b.host->IsProcessingActive()) {
        queueForAudio();
        return;
    }
    Util::CriticalSection& lock = *b.host->GetLock().criticalSection;
    if (!lock.tryEnter()) {
        queueForAudio();
        return;
    }
    std::lock_guard<Util::CriticalSection> guard(lock, std::adopt_lock);
    // Commands queued earlier run first.
    executePendingCommands();
    owned.release();
    if (!command->ExecuteOnAudioThread())
        command->Deactivate();
    if (command->IsActive() && !command->ExecuteOnControlThread())
        command->Deactivate();
    if (command->IsActive())
        b.toAudio.push(command);
    else
        retire(command);
}

void ElementImpl::ServiceCommands()
{
    Block& b = *m_block;
    DSPCommand* command = nullptr;
    while (b.fromAudio.pop(command)) {
        if (command->IsCancelled())
            command->Deactivate();
        if (command->IsActive() && !command->ExecuteOnControlThread())
            command->Deactivate();
        if (command->IsActive())
            b.toAudio.push(command);
        else
            retire(command);
    }
    if (!b.host->IsProcessingActive()) {
        Util::CriticalSection& lock = *b.host->GetLock().criticalSection;
        if (lock.tryEnter()) {
            std::lock_guard<Util::CriticalSection> guard(lock, std::adopt_lock);
            // No audio side runs: both halves run here.
            std::vector<DSPCommand*> kept;
            while (b.toAudio.pop(command)) {
                if (command->IsActive() && !command->ExecuteOnAudioThread())
                    command->Deactivate();
                if (command->IsCancelled())
                    command->Deactivate();
                if (command->IsActive() && !command->ExecuteOnControlThread())
                    command->Deactivate();
                if (command->IsActive())
                    kept.push_back(command);
                else
                    retire(command);
            }
            for (DSPCommand* again : kept)
                b.toAudio.push(again);
        }
    }
    for (Element* child : b.children)
        child->ServiceCommands();
    AfterServiceCommands();
}

// --- Block processing -------------------------------------------------------------------------

void ElementImpl::ProcessBus(std::uint32_t bus, std::uint32_t frames, float** channels)
{
    Block& b = *m_block;
    if (bus >= b.inputBuses)
        return;
    const bool enabled = b.enabled;
    const std::uint32_t channelCount = b.channels;
    std::optional<PooledFloatBuffer> scratch;
    std::optional<PooledPointerBuffer> dry;
    if (enabled) {
        scratch.emplace(b.host, frames * channelCount);
        dry.emplace(b.host, channelCount);
    }

    // The audio side never waits: while the control side holds the lock (a reset, a change of
    // block size, commands run in its place) this block is silent.
    Util::CriticalSection& lock = *b.host->GetLock().criticalSection;
    if (!lock.tryEnter()) {
        if (frames != 0 && channels != nullptr)
            for (std::uint32_t c = 0; c < channelCount; ++c)
                if (channels[c] != nullptr)
                    std::memset(channels[c], 0, frames * sizeof(float));
        return;
    }
    std::lock_guard<Util::CriticalSection> guard(lock, std::adopt_lock);

    if (!ExecutesCommandsItself())
        executePendingCommands();

    const bool withAudio = frames != 0 && channels != nullptr;
    if (withAudio) {
        const bool needsProcessing = NeedsProcessing();
        if (needsProcessing)
            b.clean = false;

        if (b.host->IsBusRequestOverridden()) {
            b.streamStartMarker = 0u;
            b.streamEndMarker = 0u;
        }

        float** inputList = channels;
        std::uint32_t inputCount = channelCount;
        if (b.sideChainInputSets > 0) {
            if (float** sideChain = getSideChainInputs()) {
                std::copy(channels, channels + channelCount, b.callInputs.begin());
                std::copy(sideChain, sideChain + b.sideChainInputSets * channelCount,
                          b.callInputs.begin() + channelCount);
                inputList = b.callInputs.data();
                inputCount = b.inputListSize();
            }
        }
        float** outputList = nullptr;
        std::uint32_t outputCount = 0;
        if (b.auxOutputSets > 0) {
            if (float** aux = getAuxOutputs()) {
                std::copy(channels, channels + channelCount, b.callOutputs.begin());
                std::copy(aux, aux + b.auxOutputSets * channelCount, b.callOutputs.begin() + channelCount);
                outputList = b.callOutputs.data();
                outputCount = b.outputListSize();
            }
        }

        // The dry path: the input delayed by the element's latency. The lines only ever run
        // through the block path, so they stay fresh and a change of latency moves the tap at
        // once, without a crossfade.
        if (enabled) {
            const std::uint32_t latency = GetLatencySamples(ElementThreadID::Audio);
            auto& lines = b.latencyStore[bus];
            for (std::uint32_t c = 0; c < channelCount; ++c) {
                float* dryChannel = scratch->data() + static_cast<std::size_t>(c) * frames;
                dry->data()[c] = dryChannel;
                if (c < lines.size()) {
                    if (lines[c].getDelay() != latency)
                        lines[c].setDelay(latency);
                    lines[c].process(std::span<const float>(channels[c], frames), std::span<float>(dryChannel, frames));
                } else {
                    std::memcpy(dryChannel, channels[c], frames * sizeof(float));
                }
            }
        }

        BlockAdapter& adapter = *b.busAdapters[bus];
        adapter.SetUp(frames, inputList, inputCount, outputList, outputCount, b.streamStartMarker, b.streamEndMarker);
        const std::uint32_t maxBlock = GetMaxBlockSize();
        const bool passThrough = adapter.GetBlockSize() == 0;
        b.host->OnSubBlockProcessed(0);
        std::uint32_t done = 0;
        std::uint32_t chunkFrames = 0;
        std::optional<std::uint32_t> chunkStart;
        std::optional<std::uint32_t> chunkEnd;
        while (adapter.NextChunk(chunkFrames, b.chunkInputs.data(), b.chunkOutputs.data(), chunkStart, chunkEnd)) {
            b.chunkStartMarker = chunkStart;
            b.chunkEndMarker = chunkEnd;
            b.offsetInCall = 0;
            std::uint32_t remaining = chunkFrames;
            while (remaining > 0) {
                const std::uint32_t k = passThrough && maxBlock != 0 ? std::min(remaining, maxBlock) : remaining;
                b.currentInputs = b.chunkInputs.data();
                b.currentOutputs = b.chunkOutputs.data();
                if (needsProcessing)
                    ProcessBusImpl(bus, k, b.chunkInputs.data());
                if (b.hostTimeline && b.hostTimeline->samplePosition)
                    *b.hostTimeline->samplePosition += k;
                if (k != frames) {
                    done += k;
                    b.host->OnSubBlockProcessed(done);
                }
                b.currentInputs = nullptr;
                b.currentOutputs = nullptr;
                for (float*& pointer : b.chunkInputs)
                    if (pointer)
                        pointer += k;
                for (float*& pointer : b.chunkOutputs)
                    if (pointer)
                        pointer += k;
                b.offsetInCall += k;
                remaining -= k;
            }
        }
        if (!passThrough)
            adapter.Finish(ModifiesAudio());
        adapter.EndCall();
        std::fill(b.chunkInputs.begin(), b.chunkInputs.end(), nullptr);
        std::fill(b.chunkOutputs.begin(), b.chunkOutputs.end(), nullptr);

        if (enabled) {
            AfterProcessHook(frames, channels);
            DryAudioHook(frames, dry->data());
        }
    }

    if (enabled) {
        const bool active = IsActive(ElementThreadID::Audio);
        if (active != b.active) {
            b.active = active;
            b.crossfader->SetBypass(!active);
        }
        if (withAudio) {
            b.crossfader->ClearSwitchAtOnce();
            b.crossfader->Process(frames, dry->data(), channels);
        }
    }
}

} // namespace DSP

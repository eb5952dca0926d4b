#pragma once
// The plug-in engine of one instance inside an AAX host: it turns the host's native render
// calls into blocks for the instrument, binds the host's channel buffers to its audio blocks
// without copying, turns the host transport and MIDI into timed events, forwards parameter
// traffic between the instrument and the instance's AAX parameters and serialises the
// instrument's state for the parameter chunk. The effect description lives here too.
//
// Threads: `renderAudio`, `collectHostEvents`, `handleMidiMessage` run on the host's audio
// thread, which holds the engine mutex (try-locked) for an instance's step; a sample-rate
// change seen there is only handed over and applied by `applyPendingSampleRate` on the main
// thread. Chunks, description and set-up run on the host's main thread; the parameter
// forwarding runs on whichever thread the instrument reports on.

#include "aax/ChannelConfiguration.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/TransportInfo.h"
#include "platform/MemoryStream.h"
#include "sys/aax/AAX.h"

#include <atomic>
#include <cstdint>

class AAX_IComponentDescriptor;
class AAX_IEffectDescriptor;
class AAX_IMIDINode;
class AAX_ITransport;

namespace OVN::AB {

class HostParameterLink;

class InterfaceAAX : public InterfaceBase {
public:
    // Host slots of the instrument (its host parameter count).
    static constexpr uint32_t kHostSlotCount = 512;
    static constexpr int32_t kParameterNameLength = 256;
    // A chunk copy makes the serialised state reusable for this long.
    static constexpr int64_t kChunkReuseSeconds = 5;
    static constexpr uint64_t kStateStreamCapacity = 262144;

    // Fields of the render context, each one 8-byte slot.
    enum Field : AAX_CFieldIndex {
        kFieldBypass = 0,
        kFieldEngine = 1,
        kFieldAudioIn = 2,
        kFieldAudioOut = 3,
        kFieldBufferLength = 4,
        kFieldSampleRate = 5,
        kFieldMidiIn = 6,
        kFieldMidiOut = 7,
        kFieldSideChain = 8,
    };
    struct RenderContext {
        const int32_t* bypass;         // master bypass packet
        InterfaceAAX* const* engine;   // engine-pointer packet
        float* const* inputs;          // main inputs, then the side-chain channel
        float* const* outputs;         // main outputs, then aux outputs
        const int32_t* bufferLength;   // frames
        const float* sampleRate;       // host rate
        AAX_IMIDINode* midiIn;
        AAX_IMIDINode* midiOut;        // only with MIDI output
        const int32_t* sideChain;      // not read
    };

    explicit InterfaceAAX(const ChannelConfiguration& configuration);
    ~InterfaceAAX() override;

    // ---- description (host main thread)
    static AAX_Result describeEffect(AAX_IEffectDescriptor* effect);
    static AAX_Result describeConfiguration(AAX_IComponentDescriptor* component, const ChannelConfiguration& configuration);

    // ---- render procedure (host audio thread)
    static void renderAudio(void* const instancesBegin[], const void* instancesEnd);
    void collectHostEvents(uint32_t frames, AAX_IMIDINode* midiIn, AAX_IMIDINode* midiOut);
    static void readHostTransport(TransportInfo& record, const AAX_ITransport& transport);
    void updateTransport(TransportInfo& record) override;
    void handleMidiMessage(const TimedEvent& event) override;

    // ---- blocks from the stem formats
    void createInputBlocks(AudioBlockSet& set) override;
    void createOutputBlocks(AudioBlockSet& set) override;

    // ---- sample-rate hand-over
    // Main thread: applies a rate the audio thread saw; true when one was applied.
    bool applyPendingSampleRate();
    uint32_t pendingSampleRate() const { return m_pendingRate.load(std::memory_order_acquire); }

    // ---- parameter traffic (host slot s = AAX parameter at index s + 1)
    void touchParameter(uint32_t index, int32_t threadKind) override;
    void reportParameterValue(uint32_t index, float value) override;
    void releaseParameter(uint32_t index, int32_t threadKind) override;
    void updateParameterValue(uint32_t index, float value) override;
    int32_t parameterHighlight(uint32_t index);
    void reportAllParameters() override;
    void parametersChanged() override;
    void reportLatency() override;
    // Host automation of a slot, from any thread; dropped (and counted) when the event pool is
    // empty, never blocking or allocating.
    void queueParameterChange(uint32_t index, float value);

    // ---- state chunk (host main thread)
    int32_t prepareStateChunk();
    // False when there is no instrument or it could not restore the chunk.
    bool applyStateChunk(const void* bytes, uint64_t size);
    GP::MemoryStream& stateStream() { return m_stateStream; }
    void setChunkCopyTime(int64_t counter) { m_chunkCopyTime = counter; }
    int64_t chunkCopyTime() const { return m_chunkCopyTime; }

    const ChannelConfiguration& configuration() const { return m_configuration; }
    void setParameters(HostParameterLink* parameters) { m_parameters.store(parameters, std::memory_order_release); }
    HostParameterLink* parameters() const { return m_parameters.load(std::memory_order_acquire); }
    bool isLatencyPending() const { return m_latencyPending.load(std::memory_order_acquire); }

    static uint32_t channelsOfStemFormat(int32_t format);
    static uint32_t layoutCodeOfStemFormat(int32_t format);

private:
    void renderInstance(const RenderContext& context);
    void silenceOutputs(const RenderContext& context, uint32_t frames) const;
    void createBlocksFor(AudioBlockSet& set, int32_t mainFormat, bool sideChain, bool withAux);

    ChannelConfiguration m_configuration;
    std::atomic<HostParameterLink*> m_parameters{nullptr};
    AAX_IMIDINode* m_midiOut = nullptr;
    GP::MemoryStream m_stateStream;
    int64_t m_chunkCopyTime = 0;
    std::atomic<bool> m_latencyPending{false};
    // A host rate the audio thread saw and the main thread has not applied yet; 0 = none.
    std::atomic<uint32_t> m_pendingRate{0};
};

} // namespace OVN::AB

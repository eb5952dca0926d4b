#pragma once
// The host-neutral half of the plug-in engine, one per plug-in instance: it owns the
// instrument, the block sets between host and instrument, the block's event list with its node
// pool, the transport clock and the two sample-rate converters, negotiates the rate the
// instrument runs at and runs one host block through it.
//
// Threads: a host subclass's render procedure calls `tryEnter`, `takeQueuedEvents`,
// `processBlock` and `leave` on the host's audio thread, which never waits: it try-locks the
// engine mutex and outputs silence when that fails. `start`, `stop`, rate negotiation and block
// configuration run on the host's main thread under the engine mutex with the running flag
// clear. Other threads push parameter changes onto the lock-free incoming-event stack.

#include "dsp/resampler/Resampler.h"
#include "engine/ab/AudioBlockSet.h"
#include "engine/ab/BusInfo.h"
#include "engine/ab/EngineMutex.h"
#include "engine/ab/EventList.h"
#include "engine/ab/EventStack.h"
#include "platform/AtomicRegularAllocator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OVN::AB {

class IInstrument;
class SyncedClock;
struct TransportInfo;

class InterfaceBase {
public:
    // Feature mask bits.
    static constexpr uint32_t kFeatureMidiInput = 1u << 0;       // host MIDI becomes events
    static constexpr uint32_t kFeatureParameterEvents = 1u << 1; // host parameter changes are queued
    static constexpr uint32_t kFeatureTempoEvents = 1u << 2;     // tempo and signature events
    static constexpr uint32_t kAllFeatures = 7;

    static constexpr uint32_t kDefaultSampleRate = 44100;
    // Event-node pool: 64-byte nodes, this many at first and this many more when it runs dry.
    static constexpr size_t kEventPoolNodes = 1000;
    // Quality of the converters between host and internal rate.
    static constexpr int32_t kConverterQuality = 2;

    // Custom-data kinds answered by the base.
    enum CustomDataKind : uint32_t {
        kCustomNone = 0,
        kCustomChallenge = 1,
        kCustomValueText = 5,
    };
    static constexpr uint32_t kChallengeRecordSize = 24;
    static constexpr uint32_t kValueTextRecordSize = 280;
    // Kind 5: the value text of a host parameter.
    struct ValueTextRequest {
        uint32_t index;
        float value;
        uint64_t size;
        char* buffer;
    };
    // Kind 1: the host's challenge, answered in place in `answer`.
    struct ChallengeRequest {
        uint32_t mode; // must be 1
        uint32_t length;
        const uint8_t* challenge;
        uint8_t* answer;
    };

    InterfaceBase(uint32_t inputChannels, uint32_t outputChannels);
    // Waits for a block in progress, then frees the block sets, converters and pool.
    virtual ~InterfaceBase();

    InterfaceBase(const InterfaceBase&) = delete;
    InterfaceBase& operator=(const InterfaceBase&) = delete;

    // Initialises the instrument, configures the blocks and starts the engine, at the ratio
    // the instrument asked for meanwhile; false without an instrument or when it refuses to
    // initialise.
    virtual bool start();
    // Stops the engine, shuts the instrument down and deletes it; a later start needs a newly
    // attached instrument.
    virtual void stop();
    // Running and not suspended.
    virtual bool isRunning() const;

    // What a host subclass supplies: the talk with its host.
    virtual void handleMidiMessage(const TimedEvent& event) = 0;
    virtual void touchParameter(uint32_t index, int32_t threadKind) = 0;
    virtual void reportParameterValue(uint32_t index, float value) = 0;
    virtual void releaseParameter(uint32_t index, int32_t threadKind) = 0;
    virtual void updateParameterValue(uint32_t index, float value) = 0;
    virtual int32_t hostParameterState(uint32_t index);
    virtual int64_t notifyInstrument(int32_t code, int64_t value, void* data);
    virtual void reportAllParameters() = 0;
    virtual void parametersChanged() = 0;
    // Hands latencySamples() to the host.
    virtual void reportLatency() = 0;
    // Rebuild a block set from the instrument's bus information; a host binding may build them
    // from its own channel formats instead.
    virtual void createInputBlocks(AudioBlockSet& set);
    virtual void createOutputBlocks(AudioBlockSet& set);
    // One disabled-channel mask word per block of the own sets.
    virtual void resizePortBuffers();
    virtual void updateTransport(TransportInfo& transport) = 0;
    virtual bool customDataSize(uint32_t kind, uint32_t& size, bool& writable);
    virtual bool getCustomData(uint32_t kind, void* request);
    virtual bool setCustomData(uint32_t kind, void* request, uint32_t flag);

    // The instrument, owned from now on (main thread, before start).
    void attachInstrument(std::unique_ptr<IInstrument> instrument);
    IInstrument* instrument() const { return m_instrument.get(); }
    // The host's offline state, forwarded to the instrument (main thread).
    void setOffline(bool on);
    bool isOffline() const { return m_offline; }
    // Created by the host subclass's constructor; the clock keeps a plain pointer back.
    void setClock(std::shared_ptr<SyncedClock> clock) { m_clock = std::move(clock); }
    SyncedClock* clock() const { return m_clock.get(); }

    // Render procedure (audio thread): enter only when running, not suspended and the engine
    // mutex is free; then bind the host sets, collect the events, processBlock, leave.
    bool tryEnter();
    void leave() { m_engineMutex.unlock(); }
    // Runs one host block (F = the host output set's frame count) with the engine entered.
    void processBlock();
    // Moves every pushed event into the block's list, in internal frames while scaling is on.
    void takeQueuedEvents();
    // Drops everything pushed so far (before a state chunk replaces the instrument's state).
    void discardQueuedEvents();
    // Any thread, host parameter bit of the feature mask set: a parameter change at frame 0 onto
    // the incoming stack. The node comes from the preallocated pool without ever growing it
    // (this may run on the audio thread); with no node free the change is dropped and counted.
    // False when nothing was queued.
    bool postAutomationEvent(uint32_t index, float value);
    uint64_t droppedAutomationEvents() const { return m_droppedAutomationEvents.load(std::memory_order_relaxed); }

    // Main thread: true suspends (counted), false resumes; resuming at 0 does nothing.
    void suspend(bool enter);
    int32_t suspendCount() const { return m_suspendCount.load(std::memory_order_acquire); }
    void setClipOutputs(bool on) { m_clipOutputs = on; }
    bool clipOutputs() const { return m_clipOutputs; }
    void setInstrumentAudioDevice(const std::string& text);

    // Rate negotiation (main thread).
    void setHostSampleRate(uint32_t rate);
    // Before start the request is only stored; start negotiates it.
    void setConversionRatio(uint32_t denominator, uint32_t numerator);
    bool isSampleRateSupported(uint32_t rate);
    // The first rate derived from `rate` that the instrument supports, with its ratio; 0 for none.
    uint32_t findSupportedRatio(uint32_t rate, uint32_t& numerator, uint32_t& denominator);
    // In host frames: the instrument's latency plus the converters' delay.
    int32_t latencySamples();

    // Block configuration (main thread, engine held).
    bool configureBlocks(bool force);
    void prepareBlocks();
    void setInputChannelEnabled(uint32_t block, int32_t channel, bool enabled);
    void setOutputChannelEnabled(uint32_t block, int32_t channel, bool enabled);
    // Audio thread at the start of a block after a change; also after preparing the blocks.
    void applyInputChannelMasks();
    void applyOutputChannelMasks();

    uint32_t inputChannelCount() const { return m_inputChannelCount; }
    uint32_t outputChannelCount() const { return m_outputChannelCount; }
    uint32_t featureMask() const { return m_featureMask; }
    int32_t midiSourceTag() const { return m_midiSourceTag; }
    uint32_t internalSampleRate() const { return m_internalRate; }
    uint32_t hostSampleRate() const { return m_hostRate; }
    bool isConversionActive() const { return m_conversionActive; }
    bool isStarted() const { return m_started; }
    // Internal frames that `hostFrames` host frames give from the input converter's state.
    uint32_t internalFramesFor(uint32_t hostFrames) const;
    uint32_t internalFrameCount() const { return m_internalFrameCount; }
    bool isEventTimeScaling() const { return m_eventTimeScaling; }
    double internalToHostRatio() const { return m_internalToHostRatio; }
    float cpuLoad() const { return m_smoothedLoad; }
    float lastCpuLoad() const { return m_lastLoad; }

    // The sets the render procedure binds to the host's buffers: the own sets while converting,
    // otherwise the instrument's.
    AudioBlockSet* hostInputSet() const { return m_hostInputs; }
    AudioBlockSet* hostOutputSet() const { return m_hostOutputs; }
    AudioBlockSet& ownInputSet() { return m_ownInputs; }
    AudioBlockSet& ownOutputSet() { return m_ownOutputs; }
    const DSP::Resampler& inputConverter() const { return m_inputConverter; }
    const DSP::Resampler& outputConverter() const { return m_outputConverter; }
    const std::vector<BusInfo>& inputBuses() const { return m_inputBuses; }
    const std::vector<BusInfo>& outputBuses() const { return m_outputBuses; }
    uint32_t inputChannelMask(uint32_t block) const;
    uint32_t outputChannelMask(uint32_t block) const;

    // Events: the pool and stack producers use, the block's list and the instrument's cursor.
    GP::Atomic::RegularAllocator& eventPool() { return m_eventPool; }
    EventStack& eventStack() { return m_eventStack; }
    EventList& events() { return m_events; }
    EventNode*& eventCursor() { return m_eventCursor; }
    EngineMutex& engineMutex() { return m_engineMutex; }

protected:
    // Mask words written by the main thread and read by the audio thread.
    struct ChannelMasks {
        std::unique_ptr<std::atomic<uint32_t>[]> words;
        uint32_t count = 0;
        std::atomic<uint32_t> changes{0};
    };

    void clearEvents();
    void setChannelEnabled(ChannelMasks& masks, uint32_t block, int32_t channel, bool enabled);
    void applyChannelMasks(ChannelMasks& masks, AudioBlockSet* instrumentSet, AudioBlockSet& ownSet);
    void resizeMasks(ChannelMasks& masks, uint32_t count);
    // Bus caches: whether the instrument now reports other buses, and taking them over.
    bool busesDiffer(bool input, const std::vector<BusInfo>& cache);
    void refreshBuses(bool input, std::vector<BusInfo>& cache);
    void createBlocks(bool input, AudioBlockSet& set);
    void setUpConverters();
    void convertInput(uint32_t hostFrames);
    void answerChallenge(const ChallengeRequest& request) const;

    uint32_t m_outputChannelCount;
    uint32_t m_inputChannelCount;
    uint32_t m_featureMask = kAllFeatures;
    int32_t m_midiSourceTag = -1;
    GP::Atomic::RegularAllocator m_eventPool;
    EventStack m_eventStack;
    EventList m_events;
    EventNode* m_eventCursor = nullptr;
    std::atomic<uint64_t> m_droppedAutomationEvents{0};
    uint32_t m_internalRate = kDefaultSampleRate;
    uint32_t m_hostRate = kDefaultSampleRate;
    DSP::Resampler m_inputConverter;
    DSP::Resampler m_outputConverter;
    uint32_t m_converterInputChannels = 0;
    uint32_t m_converterOutputChannels = 0;
    bool m_convertersConfigured = false;
    uint32_t m_internalFrameCount = 0;
    std::shared_ptr<SyncedClock> m_clock;
    std::vector<BusInfo> m_inputBuses;
    std::vector<BusInfo> m_outputBuses;
    EngineMutex m_engineMutex;
    std::atomic<bool> m_running{false};
    std::atomic<int32_t> m_suspendCount{0};
    std::unique_ptr<IInstrument> m_instrument;
    bool m_offline = false;
    bool m_started = false;
    bool m_ratioRequested = false;
    uint32_t m_ratioNumerator = 1;
    uint32_t m_ratioDenominator = 1;
    // A ratio asked for before start (the instrument asks from the setSampleRate that start
    // calls): start negotiates it, since a host that keeps the default rate never changes its
    // rate and so never renegotiates.
    bool m_ratioPending = false;
    bool m_conversionActive = false;
    float m_smoothedLoad = 0.0f;
    float m_lastLoad = 0.0f;
    float m_loadFactor;
    bool m_clipOutputs = false;
    AudioBlockSet m_ownInputs;
    AudioBlockSet m_ownOutputs;
    AudioBlockSet* m_hostInputs = nullptr;
    AudioBlockSet* m_hostOutputs = nullptr;
    AudioBlockSet* m_instrumentInputs = nullptr;
    AudioBlockSet* m_instrumentOutputs = nullptr;
    ChannelMasks m_inputMasks;
    ChannelMasks m_outputMasks;
    bool m_eventTimeScaling = false;
    double m_internalToHostRatio = 1.0;
};

} // namespace OVN::AB

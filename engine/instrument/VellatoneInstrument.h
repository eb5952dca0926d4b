#pragma once
// The instrument engine of one plug-in instance: it owns the root database (and through it
// the sound database, the document rack and the audio rack), the preset browser manager, the
// edit buffer's sound information and the queue of controller events raised on other
// threads. The plug-in interface drives it: `process` on the host's audio thread, which cuts
// each block into spans at the host's event times and hands every span to the audio rack;
// start-up, shut-down, the idle service, the rate and the edit buffer on the user-interface
// thread. `postEvent` may be called from any thread.

#include "engine/ab/IInstrument.h"
#include "engine/audio/RackServices.h"
#include "engine/control/HostAutomationServices.h"
#include "engine/database/DatabaseCreator.h"
#include "engine/database/DatabaseServices.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "engine/instrument/BrowserManager.h"
#include "engine/instrument/InstrumentEvent.h"
#include "engine/instrument/InstrumentEventQueue.h"
#include "sound/info/VTSoundInfo.h"
#include "sound/undo/UndoCommand.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace OVN::PM {
class UndoSubscriber;
}

namespace OVN::AB {
struct TimedEvent;
}

namespace OVN::XML {
class Document;
}

namespace OVN::GP {
class Stream;
}

namespace OVN::VLTR::COMP {
struct AudioSystemData;
class Component;
}

namespace OVN::VLTR::DB {
class SoundDatabase;
}

namespace OVN::VLTR::AUDIO {

class VellatoneInstrument : public OVN::AB::IInstrument,
                            public OVN::VLTR::DB::DatabaseCreator,
                            public OVN::VLTR::DB::DatabaseInstrument,
                            public OVN::VLTR::DB::HostAutomationServices {
public:
    using SoundInfoListener = std::function<void(PM::PRS::VTSoundInfo)>;

    // Host parameter slots of the host-automation database.
    static constexpr uint32_t kHostParameterCount = 512;
    // Capacity of the instrument event queue.
    static constexpr size_t kEventQueueCapacity = InstrumentEventQueue::kCapacity;
    // Rates the rack runs at directly; other host rates are converted by a power of two.
    static constexpr uint32_t kNativeRateLow = 88200;
    static constexpr uint32_t kNativeRateHigh = 176399;
    static constexpr int32_t kInternalBlockSize = 128;
    // How the pass-through copies the input (set by the audio-input unit).
    enum PassThroughRouting : int32_t {
        kRouteSilence = 0,
        kRouteLeftToBoth = 1,
        kRouteRightToBoth = 2,
        kRouteStereo = 3,
    };
    // Idle ticks without an audio call after which the audio thread counts as stopped.
    static constexpr int32_t kIdleTicksUntilStopped = 5;
    // Host program requests closer than this to a restored state chunk are ignored.
    static constexpr int64_t kProgramChangeQuietMs = 2000;
    // Elapsed time taken when the program-change timer is not armed.
    static constexpr int64_t kProgramChangeIdleMs = 5000;
    // What programName gives for an unknown program; currentProgram's "none".
    static constexpr const char* kNoSound = "no sound";
    static constexpr int32_t kNoProgram = 127;
    // Root element and version attributes of the instrument state document.
    static constexpr const char* kStateRootName = "vt-instrument-chunk";
    static constexpr const char* kProductName = "Vellatone 7";
    // loadPresetStream results.
    static constexpr int32_t kPresetLoaded = 1;
    static constexpr int32_t kPresetNotLoaded = 2;
    static constexpr int32_t kPresetBadHeader = 6;

    // Where the instrument reads the time: the local wall clock for the state document's
    // "time" attribute and a monotonic millisecond counter for the program-change timer.
    // Tests install fixed clocks.
    struct Clock {
        std::function<std::time_t()> wallClock;
        std::function<int64_t()> counterMilliseconds;
    };

    // Fixed units that the rack hides.
    static constexpr int32_t kHiddenFixedUnits[] = {69000, 70000, 4000, 12000, 55000, 141000, 99000, 153000};

    // The command behind an undoable change of the edit buffer: it holds the other record and
    // swaps it with the edit buffer on every execution (do, undo and redo alike). Never merged.
    class SetEditBufferSoundInfoCmd : public PM::UndoCommand {
    public:
        SetEditBufferSoundInfoCmd(VellatoneInstrument& instrument, const PM::PRS::VTSoundInfo& info)
            : m_instrument(instrument), m_info(info)
        {
        }
        // Swaps and notifies the listeners; always succeeds.
        bool execute(bool forward, int reason) override;

    private:
        VellatoneInstrument& m_instrument;
        PM::PRS::VTSoundInfo m_info;
    };

    // The instrument of a plug-in interface; the interface owns it once attached.
    explicit VellatoneInstrument(OVN::AB::InterfaceBase* owner);
    // An instrument without interface whose edit-buffer changes become steps of that undo
    // history (instead of the root database's).
    explicit VellatoneInstrument(PM::UndoSubscriber* undoSubscriber);
    // Runs the shut-down steps, leaves the live-instrument registry and destroys the browser.
    ~VellatoneInstrument() override;
    VellatoneInstrument(const VellatoneInstrument&) = delete;
    VellatoneInstrument& operator=(const VellatoneInstrument&) = delete;

    // The application's services for every instrument; null removes them.
    static void setServices(InstrumentServices* services);
    // Instruments alive in the process.
    static bool isLiveInstrument(const VellatoneInstrument* instrument);
    // What the usage-tracking client reports: the last host block length and the host rate.
    static int32_t lastHostBlockLength() { return s_lastHostBlockLength.load(std::memory_order_relaxed); }
    static uint32_t reportedHostSampleRate() { return s_hostSampleRate.load(std::memory_order_relaxed); }

    // ---- life cycle (user-interface thread)

    // Builds the databases and the browser once; true (also when already initialised).
    bool initialize() override;
    // Holds the interface's processing and tears the databases down; swallows every error.
    void shutdown() override;
    void suspendAll();
    void resumeAll();
    bool isSuspended() const { return m_unitsSuspended; }
    // With the test-automation switch on, suspends and resumes every unit once; else nothing.
    void reset() override;
    // The idle service of the editor's timer.
    void idle();

    void notifyHostParametersChanged(int32_t first, int32_t count) override;
    void markHostUpdatePending() { m_pendingHostUpdate.store(true, std::memory_order_release); }
    void notifyHostProgramsChanged(int32_t first, int32_t count);

    // ---- the rate (main thread, under the interface's engine mutex)

    // Rates of the rack's own range run directly (root database at that rate, 128-frame
    // internal blocks); any other asks the interface for the power-of-two conversion that
    // brings the host rate nearest 88.2 kHz.
    void setSampleRate(uint32_t rate) override;
    // Allows the conversion requests of setSampleRate and applies the interface's host rate.
    // Called once by the application when the plug-in object is set up.
    void enableSampleRateRequests();
    bool sampleRateRequestsEnabled() const { return m_sampleRateRequestsEnabled; }
    void audioStarted() override {}

    // ---- buses, programs and host parameters (host main thread)

    bool inputBusInfo(uint32_t bus, OVN::AB::BusInfo& info) override;
    bool outputBusInfo(uint32_t bus, OVN::AB::BusInfo& info) override;
    int32_t currentProgram() override;
    // A host program request; ignored within two seconds after a restored state chunk and
    // while the instrument itself calls the host.
    void pollProgramChange(int32_t program) override;
    void programName(int32_t program, std::string& text) override;
    // Forwarded to the host-automation database; nothing without a root database.
    void parameterName(uint32_t index, int32_t requestedLength, std::string& text) override;
    void parameterInfo(uint32_t index, OVN::AB::ParameterInfo& info) override;
    double getParameterValue(uint32_t index) override;
    void setParameterValue(uint32_t index, double value) override;
    bool valueToText(uint32_t index, double value, std::string& text) override;

    // ---- state (host main thread)

    // Fills the document with the instrument state ("vt-instrument-chunk").
    void writeStateChunk(OVN::XML::Document& document);
    // Restores the rack from such a document; false only when it has no root element. A root
    // element of another name loads nothing.
    bool readStateChunkXml(OVN::XML::Document& document, bool readUiDatabase, bool flags);
    // The sound-document container with the state, the edit buffer and the program list.
    bool getStateChunk(OVN::GP::Stream& stream) override;
    // False, nothing changed, when the container cannot be read or its document is not an
    // instrument state.
    bool setStateChunk(OVN::GP::Stream& stream) override;
    // u32, u32 1, then a serialised file location: 1 loaded, 2 not loaded, 6 bad header.
    int32_t loadPresetStream(OVN::GP::Stream& stream) override;
    bool isProgramChangeTimerArmed() const { return m_programChangeTimerArmed; }
    // Null functions restore the system clocks.
    void setClock(Clock clock);
    // The state document's "time" text of that moment (local time, 24 characters).
    static std::string formatStateTime(std::time_t time);
    void channelEnableChanged(uint32_t, int32_t, bool) override {}

    // ---- audio thread

    // One block of `frames` frames from the input blocks into the output blocks.
    void process(uint32_t frames) override;
    void handleHostEvent(const OVN::AB::TimedEvent& hostEvent);
    void dispatchEvent(const Event& event);
    // Any thread: queued for the audio thread (or the idle service); dropped when the queue
    // is full or the instrument is not initialised.
    void postEvent(const InstrumentEventRecord& record);
    // Dispatches every queued record in order; records of an unknown alternative are dropped.
    void drainEvents();

    // ---- engine flags shared with the units

    void setPublishHostTime(bool on) { m_publishHostTime.store(on, std::memory_order_relaxed); }
    bool publishHostTime() const { return m_publishHostTime.load(std::memory_order_relaxed); }
    void setPassThroughRouting(int32_t mode) { m_passThroughRouting.store(mode, std::memory_order_relaxed); }
    int32_t passThroughRouting() const { return m_passThroughRouting.load(std::memory_order_relaxed); }
    bool isAudioRunning() const { return m_audioRunning.load(std::memory_order_acquire); }
    int32_t framesNotProcessed() const { return m_framesNotProcessed.load(std::memory_order_relaxed); }
    // Set by the audio thread when the rack call failed and the block went out as silence;
    // taken (and cleared) by whoever reports it.
    bool takeRackFailure() { return m_rackFailed.exchange(false, std::memory_order_acq_rel); }

    // ---- databases and browser

    // The root database's sound database; null before initialize.
    OVN::VLTR::DB::SoundDatabase* soundDatabase() const;
    BrowserManager* browserManager() const { return m_browserManager.get(); }
    BrowserController* browserController() const;

    // DatabaseInstrument.
    bool isInitialized() const override { return m_initialized; }
    bool isEngineRunning() const override;
    void suspendEngine() override;
    float cpuUsage() const override;
    uint32_t hostSampleRate() const override;

    // HostAutomationServices (isInitialized and notifyHostParametersChanged above).
    void dispatchAutomationEvent(int32_t slot, float value) override;
    void touchParameter(int32_t slot, int32_t threadKind) override;
    void reportParameterValue(int32_t slot, float value, int32_t threadKind) override;
    void releaseParameter(int32_t slot, int32_t threadKind) override;
    bool isRackReading() const override;
    std::thread::id editorThreadId() const override { return m_editorThread.load(std::memory_order_relaxed); }
    std::thread::id audioThreadId() const override { return m_audioThread.load(std::memory_order_relaxed); }
    std::thread::id eventThreadId() const override { return m_eventThread.load(std::memory_order_relaxed); }

    // ---- edit buffer (user-interface thread)

    const PM::PRS::VTSoundInfo& editBuffer() const { return m_editBuffer; }
    // Replaces the edit buffer (every field) and notifies the listeners; not undoable.
    void setEditBufferSoundInfo(const PM::PRS::VTSoundInfo& info);
    // The same as one undo step labelled "Set Sound Info".
    void setEditBufferSoundInfoUndoable(const PM::PRS::VTSoundInfo& info);

    // Calls every listener in key order with its own copy of the edit buffer. A listener may
    // set the sound information again from inside its call (the lock is recursive) but must
    // not add or remove listeners there. An empty listener raises boost::bad_function_call.
    void notifySoundInfoListeners();
    void addSoundInfoListener(uintptr_t key, SoundInfoListener listener);
    void removeSoundInfoListener(uintptr_t key);

protected:
    // Hands one span to the audio rack; a failure is thrown to `process`, which silences the
    // block. Overridden by tests to look at (or break) the spans.
    virtual void renderSpan(OVN::VLTR::COMP::AudioSystemData& span);

private:
    // The main input, side-chain or main output as handed to the rack: up to two channels.
    struct Channels {
        float* pointers[2] = {nullptr, nullptr};
        int32_t count = 0;
        float* const* array() const { return count > 0 ? pointers : nullptr; }
    };

    // What the audio rack asks of the instrument at the end of each internal block.
    class InstrumentRackServices : public RackServices {
    public:
        explicit InstrumentRackServices(VellatoneInstrument& instrument) : m_instrument(instrument) {}
        void drainInstrumentEvents() override { m_instrument.drainEvents(); }
        bool isApplicationQuitting() override;

    private:
        VellatoneInstrument& m_instrument;
    };

    void stopSteps();
    // The root database and the audio rack at the rack's rate with 128-frame internal blocks.
    void applyRackRate(uint32_t rate);
    // Every unit of the rack, depth first; returns early when fn returns false.
    template <class Fn>
    void forEachUnit(Fn&& fn) const;
    void suspendUnits();
    void resumeUnits();
    static Channels usableChannels(OVN::AB::AudioBlock* block, uint32_t limit);
    void passThrough(const Channels& in, const Channels& out, uint32_t frames);
    // Zeroes every output channel of every output block over `frames` frames, except the
    // channels handed to the rack (or written by the pass-through).
    void clearOutputsExcept(const Channels& written, uint32_t frames);
    void publishTime(OVN::VLTR::DB::Database& root);
    PM::UndoSubscriber* undoSubscriber();
    // The bus naming rule of the record's version.
    static void nameBus(OVN::AB::BusInfo& info, const char* name);
    std::time_t wallClock() const;
    int64_t counterMilliseconds() const;

    PM::UndoSubscriber* m_undoSubscriber = nullptr;
    InstrumentRackServices m_rackServices;
    std::recursive_mutex m_soundInfoMutex;
    std::map<uintptr_t, SoundInfoListener> m_soundInfoListeners;
    InstrumentEventQueue m_instrumentEvents;
    std::atomic<bool> m_publishHostTime{true};
    std::atomic<bool> m_initialized{false};
    std::atomic<int32_t> m_framesNotProcessed{0};
    std::atomic<bool> m_pendingHostUpdate{false};
    bool m_hostNotificationsAllowed = true;
    std::atomic<bool> m_audioRunning{false};
    std::atomic<int32_t> m_idleTicks{0};
    bool m_loadingState = false;
    std::atomic<bool> m_unitsSuspended{false};
    std::atomic<int32_t> m_passThroughRouting{kRouteSilence};
    PM::PRS::VTSoundInfo m_editBuffer;
    std::unique_ptr<BrowserManager> m_browserManager;
    std::atomic<bool> m_rackFailed{false};
    // Holds this instrument raised on the interface's processing while it shuts down.
    int32_t m_engineHolds = 0;
    // Filled on the audio thread each block; the broadcaster only reads it during update.
    OVN::DSP::TimeInfoRecord m_timeInfo;
    // Start and stop of the program-change timer, in counter milliseconds.
    int64_t m_programChangeTimerStart = 0;
    int64_t m_programChangeTimerStop = 0;
    bool m_programChangeTimerArmed = false;
    bool m_sampleRateRequestsEnabled = false;
    Clock m_clock;
    std::atomic<std::thread::id> m_editorThread{};
    std::atomic<std::thread::id> m_audioThread{};
    std::atomic<std::thread::id> m_eventThread{};

    static std::atomic<int32_t> s_lastHostBlockLength;
    static std::atomic<uint32_t> s_hostSampleRate;
};

} // namespace OVN::VLTR::AUDIO

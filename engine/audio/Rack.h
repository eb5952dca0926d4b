#pragma once
// The audio side of a document rack: it owns the compiled process lists of the rack chain and
// of the global-effects container, the rack's main, mix and side-chain buses, the hand-over
// that replaces the main list with fades while audio runs, and the background worker with the
// set of units it serves.
//
// Threads: process (and what it calls) runs on the audio thread, where it never allocates,
// waits or takes a lock other than by trying it; a busy rack yields silence. The rebuild, the
// hand-over's editor side, prepare and setInOutProcessor run on the editor thread (prepare and
// setInOutProcessor never while a span is processed). The background pass runs on the
// worker; scheduling and cancelling background service on any thread but the audio thread.
// Errors raised by units on the audio thread or on the worker never end the program: the
// affected block is silent and the error is reported through atomic counters.

#include "engine/ab/AudioBlock.h"
#include "engine/audio/BackgroundWorker.h"
#include "engine/audio/ProcessList.h"
#include "engine/audio/RackServices.h"
#include "engine/comp/SignalRecord.h"
#include "engine/inout/InOutProcessor.h"
#include "sys/thread/AutoResetEvent.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace OVN::VLTR::COMP {
struct AudioSystemData;
class Component;
class ComponentAudioBase;
class InOutProcessorCompAU;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::DB {
class Database;
class Rack;
} // namespace OVN::VLTR::DB

namespace OVN::VLTR::AUDIO {

class BackgroundService;

class Rack {
public:
    // The largest internal block; every bus and every routing buffer holds one.
    static constexpr int32_t kMaxInternalBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;
    // The global-effects container is left out of the main chain.
    static constexpr int32_t kGlobalEffectsTypeId = 99000;
    // Hand-over fades last this long (in seconds of the rack rate) ...
    static constexpr float kFadeSeconds = 0.01f;
    // ... and the editor waits this long for the audio thread to swap before it swaps itself.
    static constexpr std::chrono::milliseconds kHandOverTimeout{350};
    // Pause between background passes while a unit reports more work.
    static constexpr std::chrono::milliseconds kBackgroundRepeat{5};

    // Empty lists, buses without buffers, no host; starts the background worker.
    explicit Rack(OVN::VLTR::DB::Rack* documentRack);
    // Stops the worker first, then frees the lists without touching their units.
    virtual ~Rack();
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    // The document rack sets the host when it is attached to its root database, then calls
    // hostSet (nothing here).
    void setHost(OVN::VLTR::DB::Database* host) { m_host = host; }
    virtual void hostSet() {}
    OVN::VLTR::DB::Database* host() const { return m_host; }
    OVN::VLTR::DB::Rack* documentRack() const { return m_documentRack; }

    // The services of the units and the instrument above the engine; null restores the
    // built-in ones, which do nothing. Not while a span is processed.
    void setServices(RackServices* services);
    RackServices& services() const { return *m_services.load(); }

    // Editor thread, after every unit was prepared for a new rate: each bus channel gets a
    // buffer of blockSize frames (new frames zero) and the next span begins with the
    // control-rate pass. Internal blocks are at most kMaxInternalBlock frames.
    void prepare(double sampleRate, int32_t blockSize);
    // Editor thread, once the fixed units exist: binds the input/output stage to the buses.
    void setInOutProcessor(OVN::VLTR::COMP::InOutProcessorCompAU* inOut);

    // Audio thread, once per span of a host block.
    void process(OVN::VLTR::COMP::AudioSystemData& span) noexcept;

    // Editor thread, after a structure change: compiles the chain into the pending list and
    // hands it over with a fade-out, a swap at a span boundary and a fade-in (or swaps at
    // once when the engine does not process, or after the hand-over time-out); then stops
    // the units that left the chain and purges deleted units. Throws when a list cannot be
    // built (nothing is handed over then).
    void rebuildProcessLists();
    // Editor thread, at shut-down: clears the running mark of every unit of the lists.
    void clearAudioStartedMarks();
    // Editor thread: holds the processing lock while the returned guard lives, for edits that
    // rewrite the state of units the running lists reach. Meanwhile process outputs silence
    // instead of waiting. Keep the guard short: one unit's state at a time.
    std::unique_lock<std::recursive_mutex> lockProcessing() { return std::unique_lock<std::recursive_mutex>(m_rackMutex); }

    // Background service of a unit whose binding implements BackgroundService (others are
    // refused with std::invalid_argument). Scheduling twice keeps one entry; cancelling an
    // unscheduled unit does nothing. After cancel returns the worker no longer touches the
    // unit (it waits for a step in progress to end, unless called from the worker itself).
    void scheduleBackgroundService(OVN::VLTR::COMP::ComponentAudioBase* binding);
    void cancelBackgroundService(OVN::VLTR::COMP::ComponentAudioBase* binding);
    bool isBackgroundServiceScheduled(OVN::VLTR::COMP::ComponentAudioBase* binding);
    // Worker thread: the background pass (tape decks, then every scheduled unit, repeated
    // while a unit reports more work); ends early when stop is set.
    void serveBackgroundUnits(const std::atomic<bool>& stop);
    void wakeBackgroundWorker() noexcept { m_worker->wake(); }
    BackgroundWorker& backgroundWorker() { return *m_worker; }

    // Peaks of output channels 0 and 1 of the last internal block (the editor's meters).
    float outputLevel(int32_t channel) const { return m_outputLevels[channel == 0 ? 0 : 1].load(); }
    // Errors raised on the audio thread (units, end-of-block services) since construction;
    // takeAudioError answers whether one arrived since its last call.
    uint32_t audioErrorCount() const { return m_audioErrors.load(); }
    bool takeAudioError() { return m_audioErrorFlag.exchange(false); }

    // Hand-over state, for diagnostics and tests.
    bool isSwapPending() const { return m_swapPending.load(); }
    int32_t fadeCounter() const { return m_fadeCounter.load(); }
    bool wasSwappedByAudio() const { return m_swappedByAudio.load(); }
    int32_t blockPosition() const { return m_blockPosition; }
    int32_t internalBlockSize() const { return m_internalBlock; }
    // The lists themselves (editor thread, between rebuilds).
    const ProcessList& mainList() const { return *m_mainList; }
    const ProcessList& pendingList() const { return *m_pendingList; }
    const ProcessList* globalList() const { return m_globalList.get(); }
    const OVN::VLTR::COMP::SignalRecord& mainBus() const { return m_mainBus; }
    const OVN::VLTR::COMP::SignalRecord& mixBus() const { return m_mixBus; }
    const OVN::VLTR::COMP::SignalRecord& sideChainBus() const { return m_sideChainBus; }

private:
    void processInternalBlocks(OVN::VLTR::COMP::AudioSystemData& span) noexcept;
    // False when a control-rate function or an end-of-block service raised an error.
    bool endInternalBlock() noexcept;
    void applyHandOverFade(const OVN::VLTR::COMP::AudioSystemData& span, int32_t offset, int32_t frames) noexcept;
    void passThrough(OVN::VLTR::COMP::AudioSystemData& span) noexcept;
    static void silence(OVN::VLTR::COMP::AudioSystemData& span, int32_t offset, int32_t frames) noexcept;
    // Without an input/output stage (before the fixed units exist) the host's main pair goes
    // straight into the main bus and main + mix straight to the first two outputs.
    void readHostInput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t frames) noexcept;
    InOutProcessor::Peaks writeHostOutput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t frames) noexcept;
    bool globalEffectsOn() const noexcept;
    void reportAudioError() noexcept;
    // Serves one unit; true when it reports more work.
    bool serveUnit(OVN::VLTR::COMP::ComponentAudioBase* binding, BackgroundService* service);
    void clearHostAutomationSlots();
    void restoreHostAutomationSlots();

    OVN::VLTR::DB::Database* m_host = nullptr;
    OVN::VLTR::DB::Rack* m_documentRack = nullptr;
    std::unique_ptr<ProcessList> m_mainList;
    std::unique_ptr<ProcessList> m_pendingList;
    std::unique_ptr<ProcessList> m_globalList;
    int32_t m_blockPosition = 0;
    int32_t m_internalBlock = kMaxInternalBlock;

    OVN::VLTR::COMP::SignalRecord m_mainBus;
    OVN::VLTR::COMP::SignalRecord m_mixBus;
    OVN::VLTR::COMP::SignalRecord m_sideChainBus;
    // Main left/right, mix left/right, side-chain left/right; 32-byte aligned.
    struct AlignedFree {
        void operator()(float* p) const noexcept;
    };
    std::array<std::unique_ptr<float[], AlignedFree>, 6> m_buffers;
    int32_t m_bufferFrames = 0;

    RackServices m_defaultServices;
    std::atomic<RackServices*> m_services{&m_defaultServices};

    sys::thread::AutoResetEvent m_handOverEvent;
    std::atomic<bool> m_swapPending{false};
    std::atomic<bool> m_swappedByAudio{false};
    std::atomic<int32_t> m_fadeCounter{0};
    // Frames of a hand-over fade, set by the rebuild before it arms a fade.
    std::atomic<float> m_fadeLength{0.0f};
    // Bound to the host's output channels of a span while it is faded (audio thread only);
    // it copies nothing and owns nothing.
    OVN::AB::AudioBlock m_fadeBlock;

    std::recursive_mutex m_rackMutex;
    std::recursive_mutex m_globalMutex;
    std::recursive_mutex m_buildMutex;
    // Guarded by m_buildMutex.
    std::map<OVN::VLTR::COMP::ComponentAudioBase*, BackgroundService*> m_backgroundUnits;
    // The unit the worker is serving (from before its idle wait until after its step), and
    // whether it was cancelled meanwhile; guarded by m_serviceMutex.
    std::mutex m_serviceMutex;
    std::condition_variable m_serviceDone;
    OVN::VLTR::COMP::ComponentAudioBase* m_inService = nullptr;
    bool m_serviceCancelled = false;

    OVN::VLTR::COMP::InOutProcessorCompAU* m_inOutAudio = nullptr;
    std::array<std::atomic<float>, 2> m_outputLevels{};
    std::atomic<uint32_t> m_audioErrors{0};
    std::atomic<bool> m_audioErrorFlag{false};

    // Last member: its thread calls back into the rack, so it starts after everything else
    // is built (and the destructor stops it before anything else goes).
    std::unique_ptr<BackgroundWorker> m_worker;
};

} // namespace OVN::VLTR::AUDIO

#include "engine/instrument/VellatoneInstrument.h"

#include "engine/ab/AudioBlock.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/SyncedClock.h"
#include "engine/ab/TimedEvent.h"
#include "engine/audio/Rack.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/comp/Component.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/database/UIDatabase.h"
#include "platform/Stream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/info/PresetFormatTLVD.h"
#include "sound/info/SoundFileIO.h"
#include "sound/undo/UndoSubscriber.h"
#include "sound/undo/UndoTransactionScope.h"

#include <boost/function/function_base.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace OVN::VLTR::AUDIO {

namespace {

constexpr const char* kSetSoundInfoLabel = "Set Sound Info";
// The rate the conversion factor aims at.
constexpr double kConversionTarget = 88200.0;
// Idle ticks (old value) from which the audio thread counts as stopped.
constexpr int32_t kStoppedAfterTicks = VellatoneInstrument::kIdleTicksUntilStopped - 1;
// MIDI reactions of the instrument itself.
constexpr uint8_t kStatusKindMask = 0xF0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kBankSelectLsb = 32;
constexpr uint8_t kAllSoundOff = 120;
constexpr int32_t kMidiChannels = 16;
// Time-info flags that every published record carries (tempo, signature and cycle valid).
constexpr uint32_t kTimeInfoAlwaysValid =
    OVN::DSP::TimeInfoRecord::kTempoAndSignatureValid | OVN::DSP::TimeInfoRecord::kCycleValid;

std::mutex g_liveMutex;
std::set<const VellatoneInstrument*>& liveInstruments()
{
    static std::set<const VellatoneInstrument*> instruments;
    return instruments;
}

std::atomic<InstrumentServices*> g_services{nullptr};

void zero(float* channel, uint32_t frames)
{
    if (channel != nullptr && frames > 0)
        std::memset(channel, 0, frames * sizeof(float));
}

void copy(float* target, const float* source, uint32_t frames)
{
    if (target == nullptr || frames == 0)
        return;
    if (source == nullptr)
        std::memset(target, 0, frames * sizeof(float));
    else if (target != source)
        std::memmove(target, source, frames * sizeof(float));
}

} // namespace

std::atomic<int32_t> VellatoneInstrument::s_lastHostBlockLength{0};
std::atomic<uint32_t> VellatoneInstrument::s_hostSampleRate{0};

// ---- edit buffer

bool VellatoneInstrument::SetEditBufferSoundInfoCmd::execute(bool, int)
{
    PM::PRS::VTSoundInfo previous = m_instrument.m_editBuffer;
    m_instrument.m_editBuffer = m_info;
    m_instrument.notifySoundInfoListeners();
    m_info = std::move(previous);
    return true;
}

// ---- construction

VellatoneInstrument::VellatoneInstrument(OVN::AB::InterfaceBase* owner)
    : IInstrument(owner, kHostParameterCount), m_rackServices(*this)
{
    std::lock_guard lock(g_liveMutex);
    liveInstruments().insert(this);
}

VellatoneInstrument::VellatoneInstrument(PM::UndoSubscriber* undoSubscriber)
    : IInstrument(nullptr, kHostParameterCount), m_undoSubscriber(undoSubscriber), m_rackServices(*this)
{
    std::lock_guard lock(g_liveMutex);
    liveInstruments().insert(this);
}

VellatoneInstrument::~VellatoneInstrument()
{
    stopSteps();
    {
        std::lock_guard lock(g_liveMutex);
        liveInstruments().erase(this);
    }
    if (m_browserManager) {
        try {
            m_browserManager->prepareDestroy();
        } catch (...) {
        }
        m_browserManager.reset();
    }
    // Records still queued are plain bytes: nothing to release.
    InstrumentEventRecord dropped;
    while (m_instrumentEvents.pop(dropped)) {
    }
}

bool VellatoneInstrument::InstrumentRackServices::isApplicationQuitting()
{
    InstrumentServices* services = g_services.load();
    return services != nullptr && services->isApplicationQuitting();
}

void VellatoneInstrument::setServices(InstrumentServices* services)
{
    g_services.store(services);
}

bool VellatoneInstrument::isLiveInstrument(const VellatoneInstrument* instrument)
{
    std::lock_guard lock(g_liveMutex);
    return liveInstruments().count(instrument) != 0;
}

// ---- life cycle

bool VellatoneInstrument::initialize()
{
    if (m_initialized)
        return true;

    createDatabase();
    initializeDatabase(this);
    DB::Database* root = database();
    DB::SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    // The document rack runs its units through the audio rack it builds itself; the instrument
    // serves that rack's end-of-block duties.
    if (Rack* rack = sound != nullptr ? sound->rack().audioRack() : nullptr) {
        rack->setServices(&m_rackServices);
        rack->prepare(double(root->sampleRate()), root->blockSize());
    }

    if (InstrumentServices* services = g_services.load()) {
        const std::string rackFolder = services->rackPresetsFolder();
        const std::string componentFolder = services->componentPresetsFolder();
        std::unique_ptr<BrowserManager> manager = services->newBrowserManager(rackFolder, componentFolder);
        if (m_browserManager)
            m_browserManager->prepareDestroy();
        m_browserManager = std::move(manager);
        if (m_browserManager) {
            m_browserManager->attachInstrument(this);
            adopt(m_browserManager.get());
        }
    }

    m_editorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // The host slots reach the host (and host automation the rack) through this instrument.
    if (DB::HostAutomationDatabase* automation = DB::HostAutomationDatabase::forRoot(root))
        automation->setServices(this);

    m_loadingState = true;
    try {
        // The rack starts with its fixed units, which stay in the rack but out of the rack view.
        if (sound != nullptr)
            sound->rack().addFixedComponents();
        forEachUnit([](COMP::Component& unit) {
            for (int32_t type : kHiddenFixedUnits)
                if (unit.typeId() == type)
                    unit.setVisible(false);
            return true;
        });
        if (root != nullptr)
            root->connectFootControllers();
    } catch (...) {
        m_loadingState = false;
        throw;
    }
    m_loadingState = false;

    // The rack's output stage limits the signal itself; the interface does not clip it again.
    if (m_interface != nullptr)
        m_interface->setClipOutputs(false);

    // Ready: the engine processes from the first block on.
    if (sound != nullptr && sound->storedEnginePowerState() == DB::SoundDatabase::kPowerNotReady)
        sound->setEnginePowerState(DB::SoundDatabase::kPowerProcessing);

    m_initialized = true;
    return true;
}

void VellatoneInstrument::shutdown()
{
    stopSteps();
}

void VellatoneInstrument::stopSteps()
{
    // While the databases go, the audio thread stays out of the engine.
    try {
        suspendEngine();
    } catch (...) {
    }
    if (m_initialized) {
        try {
            // A rack that outlives this instrument must not call back into it.
            DB::SoundDatabase* sound = soundDatabase();
            if (Rack* rack = sound != nullptr ? sound->rack().audioRack() : nullptr)
                rack->setServices(nullptr);
            if (DB::HostAutomationDatabase* automation = DB::HostAutomationDatabase::forRoot(database()))
                automation->setServices(nullptr);
            destroyDatabase();
        } catch (...) {
        }
    }
    m_initialized = false;
    // The holds end with the teardown: after it the audio entry finds no database and only
    // writes silence, and a later start of the interface must not find it held.
    try {
        for (; m_engineHolds > 0; --m_engineHolds)
            if (m_interface != nullptr)
                m_interface->suspend(false);
    } catch (...) {
    }
    m_engineHolds = 0;
}

void VellatoneInstrument::suspendEngine()
{
    if (m_interface == nullptr)
        return;
    m_interface->suspend(true);
    ++m_engineHolds;
}

bool VellatoneInstrument::isEngineRunning() const
{
    return m_interface != nullptr && m_interface->isRunning();
}

float VellatoneInstrument::cpuUsage() const
{
    return m_interface != nullptr ? m_interface->cpuLoad() : 0.0f;
}

uint32_t VellatoneInstrument::hostSampleRate() const
{
    return m_interface != nullptr ? m_interface->hostSampleRate() : 0;
}

DB::SoundDatabase* VellatoneInstrument::soundDatabase() const
{
    DB::Database* root = database();
    return root != nullptr ? root->soundDatabase() : nullptr;
}

BrowserController* VellatoneInstrument::browserController() const
{
    return m_browserManager ? m_browserManager->browserController() : nullptr;
}

template <class Fn>
void VellatoneInstrument::forEachUnit(Fn&& fn) const
{
    DB::SoundDatabase* sound = soundDatabase();
    if (sound == nullptr)
        return;
    // Depth first: a container unit, then its contents, then its next sibling. The rack is
    // only a few levels deep.
    struct Walk {
        Fn& fn;
        bool visit(const DB::ComponentContainer& list)
        {
            for (COMP::Component* unit = list.first(); unit != nullptr; unit = unit->next()) {
                if (!fn(*unit))
                    return false;
                if (const auto* children = dynamic_cast<const DB::ComponentContainer*>(unit))
                    if (!visit(*children))
                        return false;
            }
            return true;
        }
    };
    Walk{fn}.visit(sound->rack());
}

void VellatoneInstrument::suspendUnits()
{
    forEachUnit([](COMP::Component& unit) {
        if (!unit.isSuspended())
            unit.suspend();
        return true;
    });
}

void VellatoneInstrument::resumeUnits()
{
    forEachUnit([](COMP::Component& unit) {
        if (unit.isSuspended())
            unit.resume();
        return true;
    });
}

void VellatoneInstrument::suspendAll()
{
    if (m_unitsSuspended.load(std::memory_order_relaxed))
        return;
    suspendUnits();
    m_unitsSuspended.store(true, std::memory_order_relaxed);
}

void VellatoneInstrument::resumeAll()
{
    if (!m_unitsSuspended.load(std::memory_order_relaxed))
        return;
    resumeUnits();
    m_unitsSuspended.store(false, std::memory_order_relaxed);
}

void VellatoneInstrument::reset()
{
    InstrumentServices* services = g_services.load();
    if (services == nullptr || !services->isTestAutomationOn())
        return;
    suspendAll();
    resumeAll();
}

void VellatoneInstrument::idle()
{
    if (!m_initialized)
        return;
    if (m_idleTicks.fetch_add(1, std::memory_order_relaxed) >= kStoppedAfterTicks)
        m_audioRunning.store(false, std::memory_order_release);

    if (m_pendingHostUpdate.load(std::memory_order_acquire) && m_interface != nullptr) {
        m_hostNotificationsAllowed = false;
        m_interface->reportAllParameters();
        m_pendingHostUpdate.store(false, std::memory_order_release);
        m_hostNotificationsAllowed = true;
    }

    DB::SoundDatabase* sound = soundDatabase();
    const bool audioServes = m_interface != nullptr && m_interface->isRunning() &&
                             m_audioRunning.load(std::memory_order_acquire) && sound != nullptr &&
                             sound->enginePowerState() == DB::SoundDatabase::kPowerProcessing;
    // Without an audio thread, what it would serve at the end of each block is served here.
    if (!audioServes)
        drainEvents();

    if (DB::Database* root = database())
        root->clearUndoHistoryIfPending();
}

void VellatoneInstrument::notifyHostParametersChanged(int32_t, int32_t)
{
    DB::Database* root = database();
    if (m_loadingState || (root != nullptr && root->isReadingStateChunk()) || m_interface == nullptr)
        return;
    m_hostNotificationsAllowed = false;
    m_interface->parametersChanged();
    m_hostNotificationsAllowed = true;
}

void VellatoneInstrument::notifyHostProgramsChanged(int32_t, int32_t)
{
    // The hosts served here keep no program list of their own: nothing to tell them, but the
    // flag still brackets the call as it would a host's.
    m_hostNotificationsAllowed = false;
    m_hostNotificationsAllowed = true;
}

// ---- the rate

void VellatoneInstrument::setSampleRate(uint32_t rate)
{
    const uint32_t hostRate = m_interface != nullptr ? m_interface->hostSampleRate() : rate;
    auto isNative = [](uint32_t r) { return r >= kNativeRateLow && r <= kNativeRateHigh; };
    const bool native = isNative(rate);
    if (native)
        applyRackRate(rate);
    // A rate outside the rack's range asks for a conversion. A converted rate is checked
    // against the host's rate too: a ratio asked for an earlier host rate must not stay (a
    // host that now runs at the rack's own rate gets the rack unconverted). Asking for the
    // ratio in force changes nothing.
    if (!native || hostRate != rate) {
        uint32_t upFactor = 1;
        uint32_t down = 1;
        if (!isNative(hostRate) && hostRate > 0) {
            // The power of two nearest to 88.2 kHz / host rate, as up-sampling factor or,
            // below one, as down-sampling factor.
            double up = std::exp2(std::round(std::log2(kConversionTarget / double(hostRate))));
            while (up < 1.0) {
                up *= 2.0;
                down *= 2;
            }
            upFactor = uint32_t(up);
        }
        // Without conversion the rack runs at the rate it was given.
        if (upFactor == down && !native)
            applyRackRate(rate);
        // Conversions are asked for only once the application has set the plug-in up.
        if (m_interface != nullptr && m_sampleRateRequestsEnabled)
            m_interface->setConversionRatio(down, upFactor);
    }
    s_hostSampleRate.store(hostRate, std::memory_order_relaxed);
}

void VellatoneInstrument::applyRackRate(uint32_t rate)
{
    DB::Database* root = database();
    if (root == nullptr)
        return;
    root->setSampleRate(float(rate), kInternalBlockSize);
    // The audio rack's buses follow (the interface holds the engine: no span runs).
    DB::SoundDatabase* sound = root->soundDatabase();
    if (Rack* rack = sound != nullptr ? sound->rack().audioRack() : nullptr)
        rack->prepare(double(rate), kInternalBlockSize);
}

// ---- audio thread

VellatoneInstrument::Channels VellatoneInstrument::usableChannels(OVN::AB::AudioBlock* block, uint32_t limit)
{
    Channels result;
    if (block == nullptr || block->isAllSilent() || block->channels() == nullptr)
        return result;
    if (!block->isChannelSilent(0))
        result.pointers[result.count++] = block->channel(0);
    if (block->channelCount() >= 2 && !block->isChannelSilent(1))
        result.pointers[result.count++] = block->channel(1);
    result.count = std::min<int32_t>(result.count, int32_t(limit));
    for (int32_t c = result.count; c < 2; ++c)
        result.pointers[c] = nullptr;
    return result;
}

void VellatoneInstrument::clearOutputsExcept(const Channels& written, uint32_t frames)
{
    for (OVN::AB::AudioBlock* block : m_outputs.blocks()) {
        for (uint32_t c = 0; c < block->channelCount(); ++c) {
            float* channel = block->channel(c);
            bool isWritten = false;
            for (int32_t w = 0; w < written.count; ++w)
                isWritten = isWritten || written.pointers[w] == channel;
            if (!isWritten)
                zero(channel, std::min(frames, block->capacity()));
        }
    }
}

void VellatoneInstrument::passThrough(const Channels& in, const Channels& out, uint32_t frames)
{
    const float* in0 = in.count > 0 ? in.pointers[0] : nullptr;
    const float* in1 = in.count > 1 ? in.pointers[1] : in0;
    const float* sources[2] = {nullptr, nullptr};
    switch (in.count > 0 ? m_passThroughRouting.load(std::memory_order_relaxed) : kRouteSilence) {
    case kRouteLeftToBoth:
        sources[0] = sources[1] = in0;
        break;
    case kRouteRightToBoth:
        sources[0] = sources[1] = in1;
        break;
    case kRouteStereo:
        sources[0] = in0;
        sources[1] = in1;
        break;
    default:
        // Silence, also for a routing this engine does not know: an output is never left
        // holding whatever the host had in it.
        break;
    }
    // Copying in place is a no-op; moving keeps a host that hands the same buffer as input
    // and output (or the other channel's buffer) exact for the first channel.
    for (int32_t c = 0; c < out.count; ++c)
        copy(out.pointers[c], sources[c], frames);
}

void VellatoneInstrument::publishTime(DB::Database& root)
{
    const OVN::AB::SyncedClock* clock = m_interface != nullptr ? m_interface->clock() : nullptr;
    if (clock == nullptr)
        return;
    OVN::DSP::TimeInfoRecord& info = m_timeInfo;
    info.flags = kTimeInfoAlwaysValid;
    if (clock->isPlaying())
        info.flags |= OVN::DSP::TimeInfoRecord::kPlaying;
    if (clock->isCycleActive())
        info.flags |= OVN::DSP::TimeInfoRecord::kLooping;
    const OVN::AB::MusicalPosition& position = clock->currentPosition();
    info.tempo = clock->tempo();
    info.songPosition = position.position;
    info.songPositionBeats = position.beats;
    info.songPositionTicks = position.ticks;
    info.barStartPosition = clock->barStartPosition().position;
    info.timeSignatureNumerator = int32_t(clock->numerator());
    info.timeSignatureDenominator = int32_t(clock->denominator());
    info.cycleStart = clock->cycleStart().position;
    info.cycleEnd = clock->cycleEnd().position;
    root.timeInfoBroadcaster().update(&info);
}

void VellatoneInstrument::renderSpan(COMP::AudioSystemData& span)
{
    DB::SoundDatabase* sound = soundDatabase();
    Rack* rack = sound != nullptr ? sound->rack().audioRack() : nullptr;
    if (rack != nullptr) {
        rack->process(span);
        return;
    }
    for (int32_t c = 0; c < span.outputCount; ++c)
        if (span.outputs != nullptr)
            zero(span.outputs[c] != nullptr ? span.outputs[c] + span.spanOffset : nullptr, uint32_t(span.spanLength));
}

void VellatoneInstrument::process(uint32_t frames)
{
    m_audioRunning.store(true, std::memory_order_release);
    m_idleTicks.store(0, std::memory_order_relaxed);
    m_audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);

    OVN::AB::AudioBlock* inputBlock = m_inputs.size() > 0 ? &m_inputs[0] : nullptr;
    OVN::AB::AudioBlock* sideBlock = m_inputs.size() > 1 ? &m_inputs[1] : nullptr;
    OVN::AB::AudioBlock* outputBlock = m_outputs.size() > 0 ? &m_outputs[0] : nullptr;
    const uint32_t inputLimit = m_interface != nullptr ? m_interface->inputChannelCount() : 2;
    const uint32_t outputLimit = m_interface != nullptr ? m_interface->outputChannelCount() : 2;
    Channels input = usableChannels(inputBlock, inputLimit);
    const Channels sideChain = usableChannels(sideBlock, 2);
    Channels output = usableChannels(outputBlock, outputLimit);

    DB::Database* root = database();
    DB::SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    const uint32_t n = frames;
    if (sound == nullptr) {
        // Nothing runs: the host still gets silence rather than what its buffers held.
        clearOutputsExcept(Channels{}, n);
        return;
    }
    s_lastHostBlockLength.store(int32_t(n), std::memory_order_relaxed);

    auto allNull = [](const Channels& channels) {
        for (int32_t c = 0; c < channels.count; ++c)
            if (channels.pointers[c] != nullptr)
                return false;
        return true;
    };
    if (input.count > 0 && allNull(input))
        input = Channels{};
    auto releaseOutputs = [&] {
        if (outputBlock != nullptr)
            for (uint32_t c = 0; c < outputBlock->channelCount(); ++c)
                outputBlock->invalidatePeak(c);
    };
    if (output.count > 0 && allNull(output)) {
        clearOutputsExcept(Channels{}, n);
        releaseOutputs();
        return;
    }

    const int32_t state = sound->enginePowerState();
    if (state == DB::SoundDatabase::kPowerPassThrough || state == DB::SoundDatabase::kPowerMuted) {
        if (state == DB::SoundDatabase::kPowerPassThrough) {
            passThrough(input, output, n);
            clearOutputsExcept(output, n);
        } else {
            clearOutputsExcept(Channels{}, n);
        }
        if (!m_unitsSuspended.load(std::memory_order_relaxed)) {
            suspendUnits();
            m_unitsSuspended.store(true, std::memory_order_relaxed);
        }
        releaseOutputs();
        m_framesNotProcessed.fetch_add(int32_t(n), std::memory_order_relaxed);
        return;
    }

    if (state == DB::SoundDatabase::kPowerProcessing && m_unitsSuspended.load(std::memory_order_relaxed)) {
        resumeUnits();
        m_unitsSuspended.store(false, std::memory_order_relaxed);
    }
    if (m_publishHostTime.load(std::memory_order_relaxed))
        publishTime(*root);

    bool failed = false;
    if (n > 0) {
        // Without interface there are no host events: the block is one span.
        OVN::AB::EventList* events = m_interface != nullptr ? &m_interface->events() : nullptr;
        OVN::AB::EventNode* noCursor = nullptr;
        OVN::AB::EventNode*& cursor = m_interface != nullptr ? m_interface->eventCursor() : noCursor;
        uint32_t position = 0;
        while (position < n) {
            OVN::AB::TimedEvent event;
            int64_t next = -1;
            while (events != nullptr && events->nextEventAt(cursor, position, event, next))
                handleHostEvent(event);
            // An event before the position stalls the cursor: the rest is one span.
            const uint32_t end = next < int64_t(position) ? n : uint32_t(std::min<int64_t>(next, n));
            if (end > position) {
                COMP::AudioSystemData span;
                span.inputs = input.array();
                span.sideChain = sideChain.array();
                span.outputs = output.array();
                span.inputCount = input.count;
                span.sideChainCount = sideChain.count;
                span.outputCount = output.count;
                span.spanOffset = int32_t(position);
                span.spanLength = int32_t(end - position);
                span.framesNotProcessed = m_framesNotProcessed.load(std::memory_order_relaxed);
                try {
                    renderSpan(span);
                } catch (...) {
                    // Whatever the spans wrote so far goes too: the block is silence. The
                    // failure is left for the user-interface side to report.
                    failed = true;
                    for (int32_t c = 0; c < output.count; ++c)
                        zero(output.pointers[c], n);
                }
                m_framesNotProcessed.store(0, std::memory_order_relaxed);
                position = end;
            }
        }
    }
    if (failed)
        m_rackFailed.store(true, std::memory_order_release);

    // Outputs the rack is not given (auxiliary outputs, a disabled channel) carry silence.
    clearOutputsExcept(output, n);
    releaseOutputs();
    drainEvents();
}

void VellatoneInstrument::handleHostEvent(const OVN::AB::TimedEvent& hostEvent)
{
    switch (hostEvent.type) {
    case OVN::AB::TimedEvent::kParameterChange:
        dispatchEvent(ABAutomationEvent(int32_t(hostEvent.parameterIndex()), hostEvent.parameterValue()));
        break;
    case OVN::AB::TimedEvent::kMidi: {
        DB::SoundDatabase* sound = soundDatabase();
        const int32_t channel = sound != nullptr ? sound->midiChannel() : kMidiChannels;
        const bool omni = channel < 0 || channel >= kMidiChannels;
        if (!omni && (hostEvent.midiStatus() & 0x0F) != channel)
            break;
        dispatchEvent(ABMidiEvent(hostEvent.midiMessage()));
        break;
    }
    default:
        break;
    }
}

void VellatoneInstrument::dispatchEvent(const Event& event)
{
    m_eventThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    DB::Database* root = database();
    if (root != nullptr)
        if (auto* receiver = dynamic_cast<EventReceiver*>(root->realTimeControlDatabase()))
            receiver->applyEvent(event);

    if (event.eventType() != Event::kTypeMidi)
        return;
    const uint8_t kind = event.status() & kStatusKindMask;
    if (kind == kProgramChange) {
        if (BrowserController* controller = browserController())
            controller->activateProgram(event.data1());
    } else if (kind == kControlChange && event.data1() == kBankSelectLsb) {
        if (BrowserController* controller = browserController())
            controller->selectBank(event.data2());
    } else if (kind == kControlChange && event.data1() == kAllSoundOff) {
        // Every unit is reset once: suspended, then resumed.
        if (!m_unitsSuspended.load(std::memory_order_relaxed)) {
            suspendUnits();
            m_unitsSuspended.store(true, std::memory_order_relaxed);
        }
        resumeUnits();
        m_unitsSuspended.store(false, std::memory_order_relaxed);
    }
}

void VellatoneInstrument::postEvent(const InstrumentEventRecord& record)
{
    if (!m_initialized)
        return;
    // A full queue drops the record: the poster never waits for the audio thread.
    (void)m_instrumentEvents.push(record);
}

void VellatoneInstrument::drainEvents()
{
    InstrumentEventRecord record;
    while (m_instrumentEvents.pop(record)) {
        if (uint32_t(record.alternative) < uint32_t(InstrumentEventRecord::kAlternatives))
            dispatchEvent(record.event());
    }
}

// ---- edit buffer

PM::UndoSubscriber* VellatoneInstrument::undoSubscriber()
{
    if (m_undoSubscriber != nullptr)
        return m_undoSubscriber;
    return database();
}

void VellatoneInstrument::setEditBufferSoundInfo(const PM::PRS::VTSoundInfo& info)
{
    m_editBuffer = info;
    notifySoundInfoListeners();
}

void VellatoneInstrument::setEditBufferSoundInfoUndoable(const PM::PRS::VTSoundInfo& info)
{
    PM::UndoSubscriber* subscriber = undoSubscriber();
    if (subscriber == nullptr) {
        // Without an undo history there is no step to record: the change still happens.
        setEditBufferSoundInfo(info);
        return;
    }
    PM::UndoTransactionScope scope(subscriber, kSetSoundInfoLabel);
    subscriber->executeCommand(std::make_unique<SetEditBufferSoundInfoCmd>(*this, info));
}

void VellatoneInstrument::notifySoundInfoListeners()
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    for (auto& [key, listener] : m_soundInfoListeners) {
        if (!listener)
            throw boost::bad_function_call();
        listener(m_editBuffer);
    }
}

void VellatoneInstrument::addSoundInfoListener(uintptr_t key, SoundInfoListener listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    m_soundInfoListeners[key] = std::move(listener);
}

void VellatoneInstrument::removeSoundInfoListener(uintptr_t key)
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    m_soundInfoListeners.erase(key);
}

} // namespace OVN::VLTR::AUDIO

namespace OVN::VLTR::AUDIO {

namespace {

// The pack attributes of the container's copy of the state: user content of no framework.
constexpr const char* kUserPackId = "1970496882"; // 'user' read as a big-endian number
// Record versions of the bus-naming rule.
constexpr int32_t kBusNameWithProduct = 10;
constexpr int32_t kBusNamePlain = 4;
// Stored forms of a preset location.
constexpr uint32_t kLocationFormUtf16 = 1;
constexpr uint32_t kLocationFormLast = 2;
constexpr uint32_t kPresetStreamVersion = 1;

DB::HostAutomationDatabase* hostAutomationOf(DB::Database* root)
{
    return root != nullptr ? DB::HostAutomationDatabase::forRoot(root) : nullptr;
}

bool isBracketed(const std::string& name)
{
    return name.size() > 2 && name.front() == '[' && name.back() == ']';
}

} // namespace

// ---- clocks

void VellatoneInstrument::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::time_t VellatoneInstrument::wallClock() const
{
    return m_clock.wallClock ? m_clock.wallClock() : std::time(nullptr);
}

int64_t VellatoneInstrument::counterMilliseconds() const
{
    if (m_clock.counterMilliseconds)
        return m_clock.counterMilliseconds();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string VellatoneInstrument::formatStateTime(std::time_t time)
{
    // English names whatever the process locale: the text is part of the stored state.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        local = std::tm{};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[((local.tm_wday % 7) + 7) % 7],
                  kMonths[((local.tm_mon % 12) + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

// ---- the rate

void VellatoneInstrument::enableSampleRateRequests()
{
    m_sampleRateRequestsEnabled = true;
    setSampleRate(m_interface != nullptr ? m_interface->hostSampleRate() : 0);
}

// ---- buses

void VellatoneInstrument::nameBus(OVN::AB::BusInfo& info, const char* name)
{
    if (info.recordVersion >= kBusNameWithProduct)
        info.name = std::string(kProductName) + " " + name;
    else if (info.recordVersion >= kBusNamePlain)
        info.name = name;
}

bool VellatoneInstrument::inputBusInfo(uint32_t bus, OVN::AB::BusInfo& info)
{
    nameBus(info, bus == 1 ? "SideChain" : "In");
    info.layoutCode = m_interface != nullptr && m_interface->inputChannelCount() == 1 ? 1 : 2;
    return true;
}

bool VellatoneInstrument::outputBusInfo(uint32_t, OVN::AB::BusInfo& info)
{
    nameBus(info, "Out");
    info.layoutCode = m_interface != nullptr && m_interface->outputChannelCount() == 1 ? 1 : 2;
    return true;
}

// ---- programs

int32_t VellatoneInstrument::currentProgram()
{
    BrowserController* controller = browserController();
    if (database() == nullptr || controller == nullptr)
        return kNoProgram;
    const int32_t program = controller->currentProgramNumber();
    return program < 0 ? kNoProgram : program;
}

void VellatoneInstrument::pollProgramChange(int32_t program)
{
    int64_t elapsed = kProgramChangeIdleMs;
    if (m_programChangeTimerArmed) {
        m_programChangeTimerStop = counterMilliseconds();
        elapsed = m_programChangeTimerStop - m_programChangeTimerStart;
    }
    if (program < 0 || database() == nullptr)
        return;
    if (elapsed <= kProgramChangeQuietMs || !m_hostNotificationsAllowed)
        return;
    if (BrowserController* controller = browserController()) {
        // The host names what is loaded already: nothing to do.
        if (controller->currentProgramNumber() != program || controller->currentPresetName().empty())
            controller->activateProgram(program);
    }
    m_programChangeTimerArmed = false;
}

void VellatoneInstrument::programName(int32_t program, std::string& text)
{
    if (database() == nullptr) {
        text = kNoSound;
        return;
    }
    BrowserController* controller = browserController();
    const int32_t current = currentProgram();
    const std::string currentName = controller != nullptr ? controller->currentPresetName() : std::string();
    if (program == -1) {
        text = currentName.empty() ? kNoSound : currentName;
        return;
    }
    if (program == current) {
        std::string name = m_editBuffer.name();
        if (isBracketed(name))
            name = name.substr(1, name.size() - 2);
        text = name.empty() ? kNoSound : name;
        return;
    }
    ProgramList list;
    if (controller != nullptr && controller->currentProgramList(list))
        if (const ProgramList::Entry* entry = list.find(program)) {
            text = entry->name;
            return;
        }
    text = kNoSound;
}

// ---- host parameters

void VellatoneInstrument::parameterName(uint32_t index, int32_t requestedLength, std::string& text)
{
    if (hostAutomationOf(database()) != nullptr)
        DB::HostAutomationDatabase::slotName(int32_t(index), requestedLength, text);
}

void VellatoneInstrument::parameterInfo(uint32_t index, OVN::AB::ParameterInfo& info)
{
    if (DB::HostAutomationDatabase* automation = hostAutomationOf(database()))
        automation->parameterInfo(int32_t(index), info);
}

double VellatoneInstrument::getParameterValue(uint32_t index)
{
    DB::HostAutomationDatabase* automation = hostAutomationOf(database());
    return automation != nullptr ? automation->getValue(int32_t(index)) : 0.0;
}

void VellatoneInstrument::setParameterValue(uint32_t index, double value)
{
    if (DB::HostAutomationDatabase* automation = hostAutomationOf(database()))
        automation->setValueFromHost(int32_t(index), value);
}

bool VellatoneInstrument::valueToText(uint32_t index, double value, std::string& text)
{
    DB::HostAutomationDatabase* automation = hostAutomationOf(database());
    return automation != nullptr && automation->valueToText(int32_t(index), value, text);
}

// ---- host-automation services

void VellatoneInstrument::dispatchAutomationEvent(int32_t slot, float value)
{
    dispatchEvent(ABAutomationEvent(slot, value));
}

void VellatoneInstrument::touchParameter(int32_t slot, int32_t threadKind)
{
    beginParameterEdit(uint32_t(slot), threadKind);
}

void VellatoneInstrument::reportParameterValue(int32_t slot, float value, int32_t threadKind)
{
    IInstrument::reportParameterValue(uint32_t(slot), value, threadKind);
}

void VellatoneInstrument::releaseParameter(int32_t slot, int32_t threadKind)
{
    endParameterEdit(uint32_t(slot), threadKind);
}

bool VellatoneInstrument::isRackReading() const
{
    DB::Database* root = database();
    return m_loadingState || (root != nullptr && root->isReadingStateChunk());
}

// ---- state

void VellatoneInstrument::writeStateChunk(OVN::XML::Document& document)
{
    document.release();
    document.create(kStateRootName);
    OVN::XML::Node root;
    if (!document.getRoot(root))
        return;
    root.setAttribute("major-version", "7");
    root.setAttribute("minor-version", "0");
    root.setAttribute("micro-version", "2");
    root.setAttribute("build-number", "0");
    root.setAttribute("time", formatStateTime(wallClock()));
    if (DB::Database* rootDatabase = database()) {
        rootDatabase->writeXml(root);
        if (DB::UIDatabase* ui = rootDatabase->uiDatabase())
            ui->writeXml(root);
    }
    PM::MGR::updateModulesFromRack(m_editBuffer, document);
}

bool VellatoneInstrument::readStateChunkXml(OVN::XML::Document& document, bool readUiDatabase, bool flags)
{
    OVN::XML::Node root;
    if (!document.getRoot(root))
        return false;
    DB::Database* rootDatabase = database();
    if (root.name() == kStateRootName && rootDatabase != nullptr) {
        m_loadingState = true;
        try {
            rootDatabase->loadXml(root, flags);
            if (readUiDatabase)
                if (DB::UIDatabase* ui = rootDatabase->uiDatabase())
                    ui->readXml(root);
        } catch (...) {
            m_loadingState = false;
            throw;
        }
        m_loadingState = false;
    }
    if (DB::SoundDatabase* sound = soundDatabase())
        if (sound->rackLoadedFlag())
            sound->setRackLoadedFlag(false);
    if (!m_loadingState && (rootDatabase == nullptr || !rootDatabase->isReadingStateChunk()))
        notifyHostParametersChanged(-1, -1);
    return true;
}

bool VellatoneInstrument::getStateChunk(OVN::GP::Stream& stream)
{
    // Without the XML library (not started by the module) there is no state to write.
    if (!OVN::XML::isInitialized())
        return false;
    OVN::XML::Document document;
    writeStateChunk(document);
    PM::PRS::PresetFormatTLVD container;
    if (!container.presetDocument().assign(document))
        return false;
    OVN::XML::Node root;
    if (container.presetDocument().document().getRoot(root)) {
        root.setAttribute("framework-id", "0");
        root.setAttribute("component-pack-id", kUserPackId);
        root.setAttribute("preset-pack-id", kUserPackId);
    }
    container.soundInfo() = m_editBuffer;
    PM::MGR::updateModulesFromRack(container.soundInfo(), document);
    if (BrowserController* controller = browserController()) {
        ProgramList list;
        if (controller->currentProgramList(list))
            list.write(container.guiState());
    }
    return container.writeStream(stream) == 0;
}

bool VellatoneInstrument::setStateChunk(OVN::GP::Stream& stream)
{
    if (!OVN::XML::isInitialized())
        return false;
    DB::Database* rootDatabase = database();
    auto setReading = [rootDatabase](bool on) {
        if (rootDatabase != nullptr)
            rootDatabase->setReadingStateChunk(on);
    };
    setReading(true);
    PM::PRS::PresetFormatTLVD container;
    if (SND::readSoundStream(container, stream) != SND::kStatusOk) {
        setReading(false);
        return false;
    }
    try {
        if (container.hasPreset()) {
            // Only an instrument state is restored: a document of any other kind (or one
            // that did not parse) fails the restore and changes nothing.
            OVN::XML::Node root;
            if (!container.presetDocument().document().getRoot(root) || root.name() != kStateRootName) {
                setReading(false);
                return false;
            }
            const std::string& name = container.soundInfo().name();
            if (!name.empty() && name.front() != '[' && name.back() != ']')
                container.soundInfo().setName("[" + name + "]");
            if (readStateChunkXml(container.presetDocument().document(), true, true)) {
                m_editBuffer = container.soundInfo();
                notifySoundInfoListeners();
                PM::MGR::updateModulesFromRack(m_editBuffer, container.presetDocument().document());
            }
        } else {
            // Sound information alone: the rack stays; the automatic tags of what is loaded
            // survive beside the new record's.
            const PM::PRS::TextSet oldAttributes = m_editBuffer.attributes();
            const PM::PRS::TextMap oldUserSet = m_editBuffer.userSet();
            m_editBuffer = container.soundInfo();
            for (const std::string& attribute : oldAttributes)
                if (oldUserSet.count(attribute) == 0)
                    m_editBuffer.insertAttribute(attribute);
            notifySoundInfoListeners();
        }
        ProgramList list;
        if (!container.guiState().empty() && list.read(container.guiState()) && !list.empty())
            if (BrowserController* controller = browserController())
                controller->restoreProgramList(list);
    } catch (...) {
        setReading(false);
        throw;
    }
    setReading(false);
    if (!m_loadingState)
        notifyHostParametersChanged(-1, -1);
    m_programChangeTimerStart = counterMilliseconds();
    m_programChangeTimerArmed = true;
    return true;
}

int32_t VellatoneInstrument::loadPresetStream(OVN::GP::Stream& stream)
{
    (void)stream.readUInt32();
    if (stream.readUInt32() != kPresetStreamVersion)
        return kPresetBadHeader;
    const uint32_t form = stream.readUInt32();
    if (form > kLocationFormLast || stream.storage() == nullptr || !stream.storage()->good())
        return kPresetNotLoaded;
    const std::string path = form == kLocationFormUtf16 ? stream.readUtf16String() : stream.readString();
    if (!stream.storage()->good() || path.empty())
        return kPresetNotLoaded;
    if (m_interface == nullptr || !m_browserManager)
        return kPresetNotLoaded;
    return m_browserManager->loadPresetFile(path) ? kPresetLoaded : kPresetNotLoaded;
}

} // namespace OVN::VLTR::AUDIO

#include "engine/audio/Rack.h"

#include "engine/audio/BackgroundService.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/inout/InOutProcessorCompAU.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::SignalRecord;

namespace {

// Bus buffers are aligned for the stages' vector code.
constexpr size_t kBufferAlignment = 32;
// How long cancelBackgroundService sleeps before it looks at the worker's unit again.
constexpr std::chrono::milliseconds kCancelRecheck{20};
// How long the worker sleeps before it tries the build lock again.
constexpr std::chrono::milliseconds kBuildRetry{1};

// Depth first: a unit, then the units inside it, then its next sibling. With
// skipGlobalEffects the global-effects container and everything inside it are left out.
void appendWalk(Component* first, bool skipGlobalEffects, std::vector<Component*>& walk)
{
    for (Component* unit = first; unit != nullptr; unit = unit->next()) {
        if (skipGlobalEffects && unit->typeId() == Rack::kGlobalEffectsTypeId)
            continue;
        walk.push_back(unit);
        if (auto* children = dynamic_cast<OVN::VLTR::DB::ComponentContainer*>(unit))
            appendWalk(children->first(), skipGlobalEffects, walk);
    }
}

} // namespace

void Rack::AlignedFree::operator()(float* p) const noexcept
{
    std::free(p);
}

Rack::Rack(OVN::VLTR::DB::Rack* documentRack)
    : m_documentRack(documentRack),
      m_mainList(std::make_unique<ProcessList>()),
      m_pendingList(std::make_unique<ProcessList>())
{
    for (SignalRecord* bus : {&m_mainBus, &m_mixBus, &m_sideChainBus})
        bus->buffers.assign(2, nullptr);
    m_worker = std::make_unique<BackgroundWorker>(*this);
}

Rack::~Rack()
{
    // The worker goes first: it must not serve units while the rack comes apart. The lists
    // are freed without telling their units, which may be gone already.
    try {
        m_worker->stop();
    } catch (const std::exception&) {
        // Destroyed from the worker itself: its destructor detaches the thread.
    }
    m_worker.reset();
}

void Rack::setServices(RackServices* services)
{
    m_services.store(services != nullptr ? services : &m_defaultServices);
}

// ---- buffers ----

void Rack::prepare(double /*sampleRate*/, int32_t blockSize)
{
    if (blockSize < 1)
        throw std::invalid_argument("block size below one frame");
    // At least one whole internal block, in groups of eight frames: the output stage works on
    // groups of four beyond the block's last frame, and 32-byte alignment wants whole groups.
    const int32_t frames = (std::max(blockSize, kMaxInternalBlock) + 7) / 8 * 8;
    if (frames != m_bufferFrames) {
        for (auto& buffer : m_buffers) {
            void* memory = std::aligned_alloc(kBufferAlignment, static_cast<size_t>(frames) * sizeof(float));
            if (memory == nullptr)
                throw std::bad_alloc();
            buffer.reset(static_cast<float*>(memory));
        }
        m_bufferFrames = frames;
    }
    for (auto& buffer : m_buffers)
        std::fill_n(buffer.get(), frames, 0.0f);
    m_mainBus.buffers = {m_buffers[0].get(), m_buffers[1].get()};
    m_mixBus.buffers = {m_buffers[2].get(), m_buffers[3].get()};
    m_sideChainBus.buffers = {m_buffers[4].get(), m_buffers[5].get()};
    m_internalBlock = std::min(blockSize, kMaxInternalBlock);
    // A full block: the next span begins with the control-rate pass.
    m_blockPosition = m_internalBlock & ~1;
}

void Rack::setInOutProcessor(OVN::VLTR::COMP::InOutProcessorCompAU* inOut)
{
    m_inOutAudio = inOut;
    if (inOut != nullptr)
        inOut->processor().setChannelSets(m_mainBus, m_mixBus, m_sideChainBus);
}

// ---- audio thread ----

void Rack::silence(AudioSystemData& span, int32_t offset, int32_t frames) noexcept
{
    if (span.outputs == nullptr || frames <= 0)
        return;
    for (int32_t c = 0; c < span.outputCount; ++c)
        if (float* out = span.outputs[c])
            std::fill_n(out + offset, frames, 0.0f);
}

void Rack::readHostInput(const AudioSystemData& span, int32_t frames) noexcept
{
    for (int32_t side = 0; side < 2; ++side) {
        float* bus = m_mainBus.buffers[static_cast<size_t>(side)];
        const float* in = nullptr;
        if (span.inputs != nullptr && span.inputCount > 0)
            in = span.inputs[std::min(side, span.inputCount - 1)];
        if (in != nullptr)
            std::copy_n(in + span.spanOffset, frames, bus);
        else
            std::fill_n(bus, frames, 0.0f);
        std::fill_n(m_mixBus.buffers[static_cast<size_t>(side)], frames, 0.0f);
        std::fill_n(m_sideChainBus.buffers[static_cast<size_t>(side)], frames, 0.0f);
    }
}

InOutProcessor::Peaks Rack::writeHostOutput(const AudioSystemData& span, int32_t frames) noexcept
{
    InOutProcessor::Peaks peaks;
    const int32_t outputs = span.outputs != nullptr ? std::min(span.outputCount, 2) : 0;
    for (int32_t side = 0; side < outputs; ++side) {
        float* out = span.outputs[side];
        if (out == nullptr)
            continue;
        const float* main = m_mainBus.buffers[static_cast<size_t>(side)];
        const float* mix = m_mixBus.buffers[static_cast<size_t>(side)];
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i) {
            const float value = main[i] + mix[i];
            out[span.spanOffset + i] = value;
            peak = std::max(peak, std::fabs(value));
        }
        (side == 0 ? peaks.first : peaks.second) = peak;
    }
    if (outputs == 1)
        peaks.second = peaks.first;
    return peaks;
}

void Rack::reportAudioError() noexcept
{
    m_audioErrors.fetch_add(1, std::memory_order_relaxed);
    m_audioErrorFlag.store(true, std::memory_order_release);
}

void Rack::passThrough(AudioSystemData& span) noexcept
{
    if (span.outputs == nullptr)
        return;
    for (int32_t c = 0; c < span.outputCount; ++c) {
        float* out = span.outputs[c];
        if (out == nullptr)
            continue;
        // The main pair takes the host's main input (one channel feeds both sides); any
        // further output has no input of its own and stays silent.
        const float* in = nullptr;
        if (c < 2 && span.inputs != nullptr && span.inputCount > 0)
            in = span.inputs[std::min(c, span.inputCount - 1)];
        if (in != nullptr)
            std::copy_n(in + span.spanOffset, span.spanLength, out + span.spanOffset);
        else
            std::fill_n(out + span.spanOffset, span.spanLength, 0.0f);
    }
}

void Rack::process(AudioSystemData& span) noexcept
{
    std::unique_lock lock(m_rackMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // The editor is swapping the lists.
        silence(span, span.spanOffset, span.spanLength);
        return;
    }
    bool bypass = false;
    try {
        bypass = m_inOutAudio != nullptr && m_inOutAudio->isVst3BypassOn();
    } catch (...) {
        reportAudioError();
    }
    if (bypass) {
        passThrough(span);
        return;
    }
    if (m_bufferFrames == 0) {
        silence(span, span.spanOffset, span.spanLength);
        return;
    }

    if (m_swapPending.load() && m_fadeCounter.load() == 0) {
        m_swapPending.store(false);
        m_mainList.swap(m_pendingList);
        m_fadeCounter.store(-static_cast<int32_t>(m_fadeLength.load()));
        m_swappedByAudio.store(true);
        m_handOverEvent.set();
    }

    const int32_t offset = span.spanOffset;
    const int32_t frames = span.spanLength;
    try {
        services().publishMetronomeTransport();
    } catch (...) {
        reportAudioError();
    }
    processInternalBlocks(span);
    applyHandOverFade(span, offset, frames);
    span.framesNotProcessed = 0;
}

bool Rack::globalEffectsOn() const noexcept
{
    try {
        Component* container = m_documentRack != nullptr ? m_documentRack->globalFxUnit() : nullptr;
        return container != nullptr && !container->isSwitchedOff();
    } catch (...) {
        return false;
    }
}

void Rack::processInternalBlocks(AudioSystemData& span) noexcept
{
    RackServices& hooks = services();
    int32_t remaining = span.spanLength;
    // Set when the control-rate pass before a block failed: that block is silent.
    bool failedBefore = false;
    while (remaining > 0) {
        const int32_t n = std::min(std::max(0, m_internalBlock - m_blockPosition), remaining);
        span.spanLength = n;
        if (n == 0) {
            if (!endInternalBlock())
                failedBefore = true;
            std::unique_lock global(m_globalMutex, std::try_to_lock);
            if (global.owns_lock() && m_globalList && globalEffectsOn() && !m_globalList->runControl()) {
                reportAudioError();
                failedBefore = true;
            }
            continue;
        }

        bool ok = !failedBefore;
        failedBefore = false;
        try {
            if (m_inOutAudio != nullptr) {
                hooks.setRemotePanelFramesNotProcessed(span.framesNotProcessed);
                m_inOutAudio->processor().readInput(span, n);
            } else {
                readHostInput(span, n);
            }
            if (!m_mainList->runAudio(n)) {
                reportAudioError();
                ok = false;
            }
            {
                std::unique_lock global(m_globalMutex, std::try_to_lock);
                if (global.owns_lock() && m_globalList && globalEffectsOn() && !m_globalList->runAudio(n)) {
                    reportAudioError();
                    ok = false;
                }
            }
            const OVN::VLTR::AUDIO::InOutProcessor::Peaks peaks =
                m_inOutAudio != nullptr ? m_inOutAudio->processor().writeOutput(span, n) : writeHostOutput(span, n);
            m_outputLevels[0].store(peaks.first, std::memory_order_relaxed);
            m_outputLevels[1].store(peaks.second, std::memory_order_relaxed);
        } catch (...) {
            reportAudioError();
            ok = false;
        }
        if (!ok)
            silence(span, span.spanOffset, n);

        remaining -= n;
        m_blockPosition += n;
        span.spanOffset += n;
        span.framesNotProcessed = 0;
    }
}

bool Rack::endInternalBlock() noexcept
{
    if (m_blockPosition < m_internalBlock)
        return true;
    bool ok = m_mainList->runControl();
    if (!ok)
        reportAudioError();
    try {
        RackServices& hooks = services();
        hooks.updateModulation();
        hooks.serviceFootController();
        hooks.drainInstrumentEvents();
    } catch (...) {
        reportAudioError();
        ok = false;
    }
    m_blockPosition = 0;
    return ok;
}

void Rack::applyHandOverFade(const AudioSystemData& span, int32_t offset, int32_t frames) noexcept
{
    int32_t counter = m_fadeCounter.load();
    if (counter == 0 || frames <= 0)
        return;
    const float length = m_fadeLength.load();
    int32_t next = 0;
    float from = 1.0f;
    float to = 1.0f;
    if (length > 0.0f) {
        if (counter > 0) {
            next = counter - std::min(counter, frames);
            from = static_cast<float>(counter) / length;
            to = static_cast<float>(next) / length;
        } else {
            next = counter + std::min(frames, -counter);
            from = 1.0f - static_cast<float>(-counter) / length;
            to = 1.0f - static_cast<float>(-next) / length;
        }
        if (span.outputs != nullptr && span.outputCount > 0) {
            // A block holds a bounded number of channels: wider hosts are bound in groups.
            const auto total = static_cast<uint32_t>(span.outputCount);
            for (uint32_t first = 0; first < total; first += OVN::AB::kMaxBlockChannels) {
                const uint32_t channels = std::min(total - first, OVN::AB::kMaxBlockChannels);
                // Capacity 0: the block takes the channel count without allocating buffers.
                m_fadeBlock.allocate(channels, 0);
                m_fadeBlock.bindHost(span.outputs + first, static_cast<uint32_t>(offset + frames), false);
                for (uint32_t c = 0; c < channels; ++c)
                    if (m_fadeBlock.channel(c) != nullptr)
                        m_fadeBlock.applyGainRamp(from, to, static_cast<uint32_t>(offset),
                                                  static_cast<uint32_t>(frames), c);
                m_fadeBlock.detach();
            }
        }
    }
    // The editor may have armed a new fade-out meanwhile; that value stays.
    m_fadeCounter.compare_exchange_strong(counter, next);
}

// ---- rebuild and hand-over (editor thread) ----

void Rack::clearHostAutomationSlots()
{
    // The host-automation database reads its slot table on the audio thread without a lock:
    // its slot bindings are dropped before the chain changes, so that no host value reaches a
    // unit on its way out, and rebuilt after the swap (restoreHostAutomationSlots).
    if (OVN::VLTR::DB::HostAutomationDatabase* automation = OVN::VLTR::DB::HostAutomationDatabase::forRoot(m_host))
        automation->clearSlots();
}

void Rack::restoreHostAutomationSlots()
{
    if (OVN::VLTR::DB::HostAutomationDatabase* automation = OVN::VLTR::DB::HostAutomationDatabase::forRoot(m_host))
        automation->rebuild();
}

void Rack::rebuildProcessLists()
{
    RackServices& hooks = services();
    const bool globalChanged = hooks.globalEffectsChangeCount() > 0;
    if (m_host == nullptr)
        return;
    clearHostAutomationSlots();

    OVN::VLTR::TimeInfoBroadcaster& broadcaster = m_host->timeInfoBroadcaster();
    std::set<Component*> removed;
    try {
        m_mainList->collectComponents(removed);
        if (m_globalList && globalChanged)
            m_globalList->collectComponents(removed);
        m_mainList->unregisterTimeInfo(broadcaster);
        if (m_globalList && globalChanged)
            m_globalList->unregisterTimeInfo(broadcaster);

        std::lock_guard build(m_buildMutex);
        m_mainList->clearAudioStartedMarks();
        if (m_globalList && globalChanged)
            m_globalList->clearAudioStartedMarks();

        std::vector<Component*> walk;
        if (m_documentRack != nullptr)
            appendWalk(m_documentRack->first(), true, walk);
        m_pendingList->build(walk, &broadcaster, m_mainBus, &m_sideChainBus);

        if (globalChanged) {
            hooks.resetGlobalEffectsChangeCount();
            std::vector<Component*> globalWalk;
            if (m_documentRack != nullptr)
                if (OVN::VLTR::DB::ComponentContainer* container = m_documentRack->globalFxContainer())
                    appendWalk(container->first(), false, globalWalk);
            auto fresh = std::make_unique<ProcessList>();
            fresh->build(globalWalk, &broadcaster, m_mainBus, &m_sideChainBus);
            {
                // The audio thread only tries this lock and skips the global effects meanwhile.
                std::lock_guard global(m_globalMutex);
                m_globalList.swap(fresh);
            }
            // fresh now holds the replaced list, which the audio thread can no longer reach.
        }
    } catch (...) {
        // Nothing is handed over; the host's slots come back all the same.
        restoreHostAutomationSlots();
        throw;
    }

    m_pendingList->eraseComponents(removed);
    if (m_globalList)
        m_globalList->eraseComponents(removed);

    OVN::VLTR::DB::SoundDatabase* sound = m_host->soundDatabase();
    const int32_t power = sound != nullptr ? sound->enginePowerState() : OVN::VLTR::DB::SoundDatabase::kPowerNotReady;
    m_swappedByAudio.store(false);
    m_fadeLength.store(std::max(0.0f, m_host->sampleRate() * kFadeSeconds));
    const int32_t fade = static_cast<int32_t>(m_fadeLength.load());

    bool swappedByAudio = false;
    if (power == OVN::VLTR::DB::SoundDatabase::kPowerProcessing) {
        m_handOverEvent.tryWait(); // a signal left over from an earlier hand-over
        m_fadeCounter.store(fade);
        m_swapPending.store(true);
        // Any outcome but the audio thread's signal (a time-out, a failed wait) ends in the
        // editor's own swap below, so the units that left are always stopped afterwards.
        swappedByAudio = m_handOverEvent.waitFor(kHandOverTimeout);
        m_swapPending.store(false);
    }
    if (!swappedByAudio) {
        // Blocks; meanwhile the audio thread outputs silence.
        std::lock_guard rack(m_rackMutex);
        if (!m_swappedByAudio.load()) {
            m_swapPending.store(false);
            m_mainList.swap(m_pendingList);
            m_fadeCounter.store(-fade);
        }
    }

    // The audio thread can no longer reach the units that left the chain.
    std::exception_ptr firstError;
    for (Component* unit : removed) {
        try {
            unit->stopAudio();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    restoreHostAutomationSlots();
    if (OVN::VLTR::DB::ComponentsDatabase* components = m_host->componentsDatabase())
        components->flushDeferredDeletions();
    if (firstError)
        std::rethrow_exception(firstError);
}

void Rack::clearAudioStartedMarks()
{
    m_mainList->clearAudioStartedMarks();
    if (m_globalList)
        m_globalList->clearAudioStartedMarks();
}

// ---- background service ----

void Rack::scheduleBackgroundService(ComponentAudioBase* binding)
{
    auto* service = dynamic_cast<BackgroundService*>(binding);
    if (service == nullptr)
        throw std::invalid_argument("the unit has no background step");
    std::lock_guard build(m_buildMutex);
    m_backgroundUnits.emplace(binding, service);
}

void Rack::cancelBackgroundService(ComponentAudioBase* binding)
{
    {
        std::lock_guard build(m_buildMutex);
        m_backgroundUnits.erase(binding);
    }
    if (m_worker->isWorkerThread())
        return;
    std::unique_lock service(m_serviceMutex);
    if (m_inService != binding)
        return;
    m_serviceCancelled = true;
    while (m_inService == binding)
        m_serviceDone.wait_for(service, kCancelRecheck);
}

bool Rack::isBackgroundServiceScheduled(ComponentAudioBase* binding)
{
    std::lock_guard build(m_buildMutex);
    return m_backgroundUnits.count(binding) != 0;
}

bool Rack::serveUnit(ComponentAudioBase* binding, BackgroundService* service)
{
    {
        // Marked before the unit is touched, so that a cancel from now on waits for us.
        std::lock_guard build(m_buildMutex);
        if (m_backgroundUnits.count(binding) == 0)
            return false;
        std::lock_guard mark(m_serviceMutex);
        m_inService = binding;
        m_serviceCancelled = false;
    }
    auto cancelled = [this] {
        std::lock_guard mark(m_serviceMutex);
        return m_serviceCancelled;
    };
    bool more = false;
    std::exception_ptr error;
    try {
        binding->audioPassRecord().waitForAudioPass();
        // The step runs under the build lock so that it never overlaps a rebuild; the lock is
        // only tried, so that a cancel from a thread that holds it does not wait on us.
        for (;;) {
            if (cancelled())
                break;
            std::unique_lock build(m_buildMutex, std::try_to_lock);
            if (build.owns_lock()) {
                if (m_backgroundUnits.count(binding) != 0)
                    more = service->runBackgroundStep();
                break;
            }
            std::unique_lock mark(m_serviceMutex);
            m_serviceDone.wait_for(mark, kBuildRetry, [this] { return m_serviceCancelled; });
        }
    } catch (...) {
        error = std::current_exception();
    }
    binding->audioPassRecord().endService();
    {
        std::lock_guard mark(m_serviceMutex);
        m_inService = nullptr;
        m_serviceCancelled = false;
    }
    m_serviceDone.notify_all();
    if (error)
        std::rethrow_exception(error);
    return more;
}

void Rack::serveBackgroundUnits(const std::atomic<bool>& stop)
{
    if (stop.load())
        return;
    RackServices& hooks = services();
    if (m_host != nullptr && m_host->isInitialized()) {
        try {
            if (hooks.tapeDeckLoadPending()) {
                hooks.loadTapeDeck(1);
                hooks.loadTapeDeck(2);
            }
        } catch (const std::exception& e) {
            m_worker->recordError(e.what());
        } catch (...) {
            m_worker->recordError("unknown error in a tape-deck load");
        }
    }
    for (;;) {
        std::vector<std::pair<ComponentAudioBase*, BackgroundService*>> units;
        {
            std::lock_guard build(m_buildMutex);
            units.assign(m_backgroundUnits.begin(), m_backgroundUnits.end());
        }
        bool more = false;
        for (const auto& [binding, service] : units) {
            // One failing unit neither stops the others nor the worker.
            try {
                more = serveUnit(binding, service) || more;
            } catch (const std::exception& e) {
                m_worker->recordError(e.what());
            } catch (...) {
                m_worker->recordError("unknown error in a background step");
            }
            if (stop.load())
                break;
        }
        if (stop.load() || !more)
            return;
        std::this_thread::sleep_for(kBackgroundRepeat);
    }
}

} // namespace OVN::VLTR::AUDIO

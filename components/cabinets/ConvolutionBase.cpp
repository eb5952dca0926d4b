#include "components/cabinets/ConvolutionBase.h"

#include "components/cabinets/DecibelTable.h"
#include "engine/audio/Rack.h"
#include "engine/database/Rack.h"
#include "platform/registry/HiddenSwitches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace OVN::DSP {

namespace {

constexpr int32_t kScratchBuffers = 5;
constexpr int32_t kResamplerQuality = 2;

} // namespace

ConvolutionBase::ConvolutionBase(float minimumDb, float maximumDb, bool rebuildAfterPrepare)
    : m_minimumDb(minimumDb), m_maximumDb(maximumDb), m_rebuildAfterPrepare(rebuildAfterPrepare)
{
    m_learnGain.store(DecibelTable::gain(minimumDb));
}

ConvolutionBase::~ConvolutionBase()
{
    std::free(m_scratch);
}

// ---- life cycle ----

bool ConvolutionBase::init()
{
    m_prepared.store(false);
    m_convolverA = std::make_unique<Convolver>();
    m_convolverB = std::make_unique<Convolver>();
    const bool ok = m_convolverA->initialize() && m_convolverB->initialize();
    const float zero = 0.0f;
    const float* silent[1] = {&zero};
    m_convolverA->setImpulseResponse(silent, 1, 1);
    m_convolverB->setImpulseResponse(silent, 1, 1);
    m_active.store(m_convolverA.get());
    m_standby.store(m_convolverB.get());
    m_updatePending.store(false);
    m_handOverPending.store(false);
    m_crossFadeRunning.store(false);
    m_restartRequested.store(false);
    m_standbyState.store(kStandbyIdle);
    // The fresh convolvers hold silence: any request from now on is newer than what they hold.
    m_loadedRequest.store(m_requestCount.load() - 1);
    m_activeStereo.store(false);
    m_standbyStereo.store(false);
    m_processingFactor = 1;
    m_volumeGain = {};
    m_wetGainRamp = {};
    m_dryGainRamp = {};
    m_crossFade = {};
    m_onOffGain = {};
    m_onOffFadeRunning = false;
    m_onOffFadeStart.store(false);
    m_onOffJump.store(-1);
    m_switchingOff.store(true);
    m_wetGain.store(0.5f);
    m_dryGain.store(0.5f);
    m_tempo.store(-1.0);
    // The volume the parameter set before initialisation takes effect from the first block.
    m_volumeGain.jump(m_volumeTarget.value.load(std::memory_order_relaxed));
    return ok;
}

void ConvolutionBase::release()
{
    m_prepared.store(false);
    m_waitAllowed.store(false);
    std::free(m_scratch);
    m_scratch = nullptr;
    m_scratchFrames = 0;
    m_resampler.release();
    std::lock_guard lock(m_loadMutex);
    m_active.store(nullptr);
    m_standby.store(nullptr);
    if (m_convolverA)
        m_convolverA->deinitialize();
    if (m_convolverB)
        m_convolverB->deinitialize();
    m_convolverA.reset();
    m_convolverB.reset();
}

void ConvolutionBase::prepareEffect(float sampleRate, int32_t blockSize, int32_t factor)
{
    m_processingFactor = factor;
    const int32_t block = std::max<int32_t>(1, blockSize);
    m_prepared.store(false);
    m_processingRate.store(sampleRate);
    m_rampBlocks = std::max<int32_t>(1, static_cast<int32_t>(std::lround(kFadeSeconds * sampleRate / block)));
    m_rampStep = 1.0f / static_cast<float>(block * m_rampBlocks);
    m_crossFadeStep = m_rampStep;
    {
        std::lock_guard lock(m_loadMutex);
        // Two output channels, so that a mono response feeds both sides.
        if (m_convolverA)
            m_convolverA->prepare(sampleRate, block, 2);
        if (m_convolverB)
            m_convolverB->prepare(sampleRate, block, 2);
    }
    std::free(m_scratch);
    const size_t bytes = (sizeof(float) * kScratchBuffers * block + 31) / 32 * 32;
    m_scratch = static_cast<float*>(std::aligned_alloc(32, bytes));
    if (m_scratch == nullptr)
        throw std::bad_alloc();
    std::memset(m_scratch, 0, bytes);
    m_scratchFrames = block;
    m_learnWindow = static_cast<int32_t>(std::lround(sampleRate * kLearnSeconds));
    m_prepared.store(true);
    if (m_rebuildAfterPrepare)
        requestImpulseResponseUpdate();
}

void ConvolutionBase::resetEffect()
{
    std::unique_lock lock(m_loadMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        if (m_convolverA)
            m_convolverA->reset();
        if (m_convolverB)
            m_convolverB->reset();
    }
    m_restartRequested.store(false);
}

void ConvolutionBase::switchOn(bool fade)
{
    m_switchingOff.store(false, std::memory_order_release);
    if (fade) {
        m_wetTarget.publish(m_wetGain.load());
        m_dryTarget.publish(m_dryGain.load());
        m_onOffFadeStart.store(true, std::memory_order_release);
    } else {
        m_onOffJump.store(1, std::memory_order_release);
    }
    if (Convolver* a = active())
        a->switchOnNow(false);
    // The standby is switched on unless the worker writes it (it switches it on itself).
    int32_t idle = kStandbyIdle;
    if (m_standbyState.compare_exchange_strong(idle, kStandbyLoading)) {
        if (Convolver* s = standby())
            s->switchOnNow(false);
        m_standbyState.store(kStandbyIdle, std::memory_order_release);
    }
    m_switchedOff.store(false);
}

void ConvolutionBase::switchOffEffect(bool fade)
{
    m_switchingOff.store(true, std::memory_order_release);
    if (fade) {
        m_wetTarget.publish(0.0f);
        m_dryTarget.publish(1.0f);
        m_onOffFadeStart.store(true, std::memory_order_release);
    } else {
        m_onOffJump.store(0, std::memory_order_release);
        if (Convolver* a = active())
            a->switchOff(false);
        if (Convolver* s = standby())
            s->switchOff(false);
    }
    m_switchedOff.store(true);
    if (m_learning.load())
        endLearning();
    m_learnSamplesLeft.store(0);
}

// ---- volume ----

void ConvolutionBase::setParamVolume(float normalised)
{
    if (m_learning.load(std::memory_order_acquire))
        return;
    m_volume.store(normalised, std::memory_order_relaxed);
    m_volumeTarget.publish(DecibelTable::gain(DecibelTable::level(normalised, m_minimumDb, m_maximumDb)));
}

void ConvolutionBase::endLearning()
{
    // Whoever clears the flag commits the learned level (the audio thread at the end of the
    // window or the user-interface thread).
    if (!m_learning.exchange(false))
        return;
    const float volume = DecibelTable::normalised(m_learnGain.load(), m_minimumDb, m_maximumDb);
    m_volume.store(volume, std::memory_order_relaxed);
    m_volumeTarget.publish(DecibelTable::gain(DecibelTable::level(volume, m_minimumDb, m_maximumDb)));
}

void ConvolutionBase::learnVolume(bool on)
{
    if (m_learning.load()) {
        endLearning();
        m_learnSamplesLeft.store(0);
        return;
    }
    if (on && !m_switchedOff.load()) {
        m_volume.store(1.0f, std::memory_order_relaxed);
        m_learnGain.store(DecibelTable::gain(m_maximumDb), std::memory_order_relaxed);
        m_learnSamplesLeft.store(m_learnWindow);
        m_learning.store(true, std::memory_order_release);
        return;
    }
    m_learnSamplesLeft.store(0);
}

void ConvolutionBase::measureLearning(float* const* out, int32_t frames)
{
    if (!m_learning.load(std::memory_order_acquire))
        return;
    float gain = m_learnGain.load(std::memory_order_relaxed);
    float m = 0.0f;
    for (int32_t i = 0; i < frames; ++i)
        m = std::max({m, std::fabs(out[0][i] * gain), std::fabs(out[1][i] * gain)});
    if (m > kLearnCeiling) {
        gain = kLearnCeiling / m * gain;
        if (gain < DecibelTable::gain(m_minimumDb))
            gain = 0.1f;
        m_learnGain.store(gain, std::memory_order_relaxed);
        m_volume.store(DecibelTable::normalised(gain, m_minimumDb, m_maximumDb), std::memory_order_relaxed);
    }
    if (m_learnSamplesLeft.fetch_sub(frames) - frames < 0) {
        endLearning();
        m_learnSamplesLeft.store(0);
    }
}

void ConvolutionBase::setParamStereo(bool stereo)
{
    m_stereo.store(stereo, std::memory_order_relaxed);
    requestImpulseResponseUpdate();
}

// ---- reverb side ----

void ConvolutionBase::setParamWet(float x)
{
    m_wetGain.store(x * kWetScale);
    if (!m_wetMuted.load())
        m_wetTarget.publish(x * kWetScale);
}

void ConvolutionBase::setParamDry(float x)
{
    m_dryGain.store(x);
    if (!m_dryMuted.load())
        m_dryTarget.publish(x);
}

void ConvolutionBase::setParamDryWet(float x)
{
    setParamDry(x < 0.5f ? 1.0f : (1.0f - x) * 2.0f);
    const float wet = x < 0.5f ? x * 2.0f : 1.0f;
    setParamWet(wet);
}

void ConvolutionBase::setTempo(double bpm)
{
    const double stored = m_tempo.load();
    if (bpm == stored && !std::isnan(bpm) && !std::isnan(stored))
        return;
    if (!m_tempoDependent)
        return;
    m_tempo.store(bpm);
    requestImpulseResponseUpdate();
}

// ---- control pass ----

void ConvolutionBase::updateRamp(Ramp& ramp, PublishedTarget& target)
{
    if (target.changed.exchange(false, std::memory_order_acquire)) {
        const float goal = target.value.load(std::memory_order_relaxed);
        const float s = (goal - ramp.value) * m_rampStep;
        if (s * s < 1e-15f) {
            ramp.jump(goal);
        } else {
            ramp.step = s;
            ramp.blocksLeft = m_rampBlocks;
        }
        return;
    }
    if (ramp.blocksLeft > 0 && --ramp.blocksLeft == 0)
        ramp.jump(target.value.load(std::memory_order_relaxed));
}

void ConvolutionBase::takeOnOffJump()
{
    const int32_t jump = m_onOffJump.exchange(-1, std::memory_order_acquire);
    if (jump >= 0) {
        m_onOffGain.jump(static_cast<float>(jump));
        m_onOffFadeRunning = false;
    }
}

void ConvolutionBase::updateRamps()
{
    updateRamp(m_volumeGain, m_volumeTarget);
    updateRamp(m_dryGainRamp, m_dryTarget);
    updateRamp(m_wetGainRamp, m_wetTarget);

    takeOnOffJump();
    const bool switchingOff = m_switchingOff.load(std::memory_order_acquire);
    if (m_onOffFadeStart.exchange(false, std::memory_order_acq_rel)) {
        const float target = switchingOff ? 0.0f : 1.0f;
        m_onOffGain.step = (target - m_onOffGain.value) * m_rampStep;
        m_onOffGain.blocksLeft = m_rampBlocks;
        m_onOffFadeRunning = true;
        return;
    }
    if (m_onOffGain.blocksLeft > 0 && --m_onOffGain.blocksLeft == 0 && m_onOffFadeRunning) {
        m_onOffFadeRunning = false;
        if (switchingOff) {
            m_onOffGain.jump(0.0f);
            endFadeOut();
            if (Convolver* a = active())
                a->switchOff(false);
            if (Convolver* s = standby())
                s->switchOff(false);
        } else {
            m_onOffGain.jump(1.0f);
        }
    }
}

void ConvolutionBase::advanceHandOver(bool inputFadeRunning)
{
    if (inputFadeRunning)
        return;
    if (m_handOverPending.load()) {
        // The cross-fade is marked running before the pending flag is taken, so that the
        // worker never sees a hand-over in flight as neither pending nor running. The flag is
        // taken in one step, so that a cancel in between is not undone.
        m_crossFadeRunning.store(true);
        if (m_handOverPending.exchange(false)) {
            // The warm-up is over: cross-fade from the active output to the standby's.
            m_crossFade.value = 0.0f;
            m_crossFade.step = m_crossFadeStep;
            m_crossFadeBlocksLeft = m_crossFadeBlocks;
            return;
        }
        m_crossFadeRunning.store(false);
    }
    if (m_crossFadeRunning.load() && --m_crossFadeBlocksLeft <= 0) {
        swapActiveAndStandby();
        m_crossFade = {};
        m_crossFadeRunning.store(false);
        m_waitAllowed.store(true);
        m_handOverCount.fetch_add(1);
        m_handOverEvent.set();
    }
}

void ConvolutionBase::swapActiveAndStandby()
{
    Convolver* a = m_active.load();
    m_active.store(m_standby.load());
    m_standby.store(a);
    const bool stereo = m_activeStereo.load();
    m_activeStereo.store(m_standbyStereo.load());
    m_standbyStereo.store(stereo);
}

// ---- impulse-response updates ----

bool ConvolutionBase::isTestAutomation() const
{
    return OVN::GP::HiddenSwitches::isOn(OVN::GP::TestAutomationSwitch);
}

bool ConvolutionBase::isQuitting() const
{
    OVN::VLTR::DB::Rack* rack = rackDatabase();
    OVN::VLTR::AUDIO::Rack* audio = rack != nullptr ? rack->audioRack() : nullptr;
    return audio != nullptr && audio->services().isApplicationQuitting();
}

void ConvolutionBase::wakeWorker()
{
    OVN::VLTR::DB::Rack* rack = rackDatabase();
    if (rack == nullptr)
        return;
    if (OVN::VLTR::AUDIO::Rack* audio = rack->audioRack())
        audio->wakeBackgroundWorker();
}

bool ConvolutionBase::requestImpulseResponseUpdate()
{
    if (m_updatePending.load()) {
        m_restartRequested.store(true);
        m_waitAllowed.store(true);
        m_handOverEvent.set();
    }
    m_requestCount.fetch_add(1);
    m_updatePending.store(true);
    if (isTestAutomation())
        return updateImpulseResponse();
    wakeWorker();
    return false;
}

void ConvolutionBase::cancelImpulseResponseHandOver()
{
    m_restartRequested.store(true);
    const bool wasPending = m_handOverPending.exchange(false);
    const bool wasFading = m_crossFadeRunning.exchange(false);
    if (wasPending || wasFading) {
        // The data in flight never reached the active convolver: the next pass loads it again
        // (unless the worker has loaded newer data meanwhile).
        uint32_t loaded = m_loadedRequest.load();
        m_loadedRequest.compare_exchange_strong(loaded, loaded - 1);
    }
    m_waitAllowed.store(false);
    m_handOverEvent.set();
}

bool ConvolutionBase::isLoaded(uint32_t request) const
{
    // Wrapping difference: the loaded data was built for this request or a later one.
    return static_cast<int32_t>(m_loadedRequest.load() - request) >= 0;
}

bool ConvolutionBase::finishUpdate(uint32_t request)
{
    // A request that came in during the build keeps the update pending with fresh data.
    m_updatePending.store(false);
    if (m_requestCount.load() != request)
        m_updatePending.store(true);
    return m_updatePending.load();
}

int ConvolutionBase::waitForHandOver()
{
    const auto deadline = std::chrono::steady_clock::now() + kHandOverWaitLimit;
    for (;;) {
        if (m_handOverEvent.waitFor(kHandOverWaitSlice))
            break;
        if (m_restartRequested.load() || !m_waitAllowed.load())
            break;
        if (!m_handOverPending.load() && !m_crossFadeRunning.load())
            break;
        // The audio thread may have stopped: let go of the worker's locks and come back.
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
    }
    if (m_restartRequested.exchange(false))
        return -1;
    if (!isQuitting() && m_prepared.load() && m_waitAllowed.load())
        return 1;
    return 0;
}

bool ConvolutionBase::updateImpulseResponse()
{
    if (!m_updatePending.load())
        return false;
    // Until the engine knows its rate there is nothing to convert to; prepare asks again.
    if (!m_prepared.load())
        return false;
    const uint32_t request = m_requestCount.load();
    const float processingRate = m_processingRate.load();

    ResponseBlock block;
    int32_t rate = 0;
    bool stereo = false;
    buildImpulseResponse(block, rate, stereo);
    if (rate == 0)
        return true;

    ResponseBlock converted;
    ResponseBlock* data = &block;
    if (rate != static_cast<int32_t>(processingRate)) {
        // The test-automation path may run a pass on the requesting thread beside the worker.
        std::lock_guard resampling(m_resamplerMutex);
        m_resampler.setup(static_cast<float>(rate), processingRate, 2, kResamplerQuality);
        m_resampler.clear();
        converted.resize(static_cast<int32_t>(m_resampler.outputFramesFor(static_cast<uint32_t>(block.length()))));
        const float* in[2] = {block.channel(0), block.channel(1)};
        float* out[2] = {converted.channel(0), converted.channel(1)};
        m_resampler.process(in, static_cast<uint32_t>(block.length()), out, static_cast<uint32_t>(converted.length()), 2);
        // Keeps the energy of the response: fewer samples per second carry more each.
        const float scale = static_cast<float>(rate) / processingRate;
        if (scale != 1.0f)
            for (int32_t c = 0; c < 2; ++c)
                for (int32_t i = 0; i < converted.length(); ++i)
                    converted.channel(c)[i] *= scale;
        data = &converted;
    }

    // A signal left from an earlier hand-over is consumed.
    m_handOverEvent.tryWait();

    // Another pass (or an earlier call that gave up its wait) has already loaded this data or
    // newer: it is never handed over a second time.
    if (isLoaded(request))
        return finishUpdate(request);

    if (m_handOverPending.load() || m_crossFadeRunning.load()) {
        if (m_restartRequested.exchange(false))
            return true;
        if (!isQuitting() && m_prepared.load() && m_waitAllowed.load()) {
            const int outcome = waitForHandOver();
            if (outcome < 0)
                return true;
            if (outcome == 0)
                return false;
        } else {
            return false;
        }
    }

    const int channels = (stereo || m_stereo.load()) ? 2 : 1;
    const float* response[2] = {data->channel(0), data->channel(1)};
    const int length = data->length();

    if (isTestAutomation()) {
        std::lock_guard lock(m_loadMutex);
        Convolver* s = standby();
        if (s == nullptr)
            return false;
        if (isLoaded(request))
            return finishUpdate(request);
        if (m_crossFadeRunning.load())
            return true;
        const bool wasOn = s->isRunning();
        s->setImpulseResponse(response, channels, length);
        if (wasOn) {
            s->switchOff(false);
            s->reset();
            s->switchOnNow(false);
        } else {
            s->reset();
        }
        m_standbyStereo.store(stereo);
        m_loadedRequest.store(request);
        swapActiveAndStandby();
    } else {
        std::lock_guard lock(m_loadMutex);
        Convolver* s = standby();
        if (s == nullptr)
            return false;
        // Decided under the load mutex, which every load holds: another pass may have loaded
        // this data (or newer) since the check above, and a hand-over in flight (only a load
        // starts one) is never disturbed: its standby is not written and its cross-fade is not
        // restarted. The next pass waits for it to end.
        if (isLoaded(request))
            return finishUpdate(request);
        if (m_handOverPending.load() || m_crossFadeRunning.load())
            return true;
        m_standbyStereo.store(stereo);
        int32_t idle = kStandbyIdle;
        if (!m_standbyState.compare_exchange_strong(idle, kStandbyLoading))
            return true;  // the audio thread is in the standby right now: retry later
        s->switchOff(false);
        s->setImpulseResponse(response, channels, length);
        s->reset();
        m_standbyState.store(kStandbyIdle, std::memory_order_release);
        m_loadedRequest.store(request);
        if (switchState() == kOff) {
            swapActiveAndStandby();
        } else {
            s->switchOnNow(false);
            m_handOverPending.store(true);
        }
    }
    return finishUpdate(request);
}

} // namespace OVN::DSP

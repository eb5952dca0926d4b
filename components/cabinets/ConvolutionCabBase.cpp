#include "components/cabinets/ConvolutionCabBase.h"

#include "components/amps/ComponentAudioAmpBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace OVN::DSP {

using OVN::VLTR::COMP::ComponentAudioAmpBase;
using OVN::VLTR::COMP::ComponentAudioBase;

ConvolutionCabBase::ConvolutionCabBase(float minimumDb, float maximumDb, bool rebuildAfterPrepare)
    : ConvolutionBase(minimumDb, maximumDb, rebuildAfterPrepare),
      m_listeners(std::make_unique<std::vector<ComponentAudioBase*>>())
{
}

ConvolutionCabBase::~ConvolutionCabBase()
{
    freeStandbyInput();
}

void ConvolutionCabBase::freeStandbyInput()
{
    for (float*& buffer : m_standbyInput) {
        std::free(buffer);
        buffer = nullptr;
    }
}

// ---- life cycle ----

bool ConvolutionCabBase::init()
{
    const bool ok = ConvolutionBase::init();
    m_inputFade.clear();
    {
        std::lock_guard lock(m_listenerMutex);
        m_listeners = std::make_unique<std::vector<ComponentAudioBase*>>();
    }
    const bool airOk = m_airStage.initialize();
    m_listenerUpdateDue.store(false);
    return ok && airOk;
}

void ConvolutionCabBase::release()
{
    ConvolutionBase::release();
    {
        std::lock_guard lock(m_listenerMutex);
        m_listeners->clear();
    }
    m_airStage.deinitialize();
    freeStandbyInput();
}

void ConvolutionCabBase::prepareEffect(float sampleRate, int32_t blockSize, int32_t factor)
{
    ConvolutionBase::prepareEffect(sampleRate, blockSize, factor);
    const int32_t block = std::max<int32_t>(1, blockSize);
    m_crossFadeBlocks = m_rampBlocks;
    m_airStage.prepare(sampleRate, block, 1);
    m_inputFade.setLength(ParameterRamp<4>::lengthInBlocks(static_cast<float>(kFadeSeconds), sampleRate, block), block);
    notifyCabinetListeners();
    freeStandbyInput();
    const size_t bytes = (sizeof(float) * block + 31) / 32 * 32;
    for (float*& buffer : m_standbyInput) {
        buffer = static_cast<float*>(std::aligned_alloc(32, bytes));
        if (buffer == nullptr)
            throw std::bad_alloc();
        std::memset(buffer, 0, bytes);
    }
}

void ConvolutionCabBase::resetEffect()
{
    ConvolutionBase::resetEffect();
    m_airStage.reset();
    m_peakLeft.store(0.0f);
    m_peakRight.store(0.0f);
}

void ConvolutionCabBase::switchOn(bool fade)
{
    ConvolutionBase::switchOn(fade);
    m_airStage.switchOnNow(fade);
    notifyCabinetListeners();
}

void ConvolutionCabBase::switchOffEffect(bool fade)
{
    ConvolutionBase::switchOffEffect(fade);
    m_airStage.switchOff(fade);
    if (m_notifyWhenOff.load())
        notifyCabinetListenersNone();
}

// ---- user-interface side ----

void ConvolutionCabBase::setParamAir(float air)
{
    m_air.store(air, std::memory_order_relaxed);
    m_airStage.setAir(air);
}

void ConvolutionCabBase::getPeaks(float& left, float& right)
{
    left = m_peakLeft.exchange(0.0f);
    right = m_peakRight.exchange(0.0f);
}

void ConvolutionCabBase::setMatching(int32_t id, const SpeakerLoadRecord* record)
{
    m_matchingId.store(id);
    m_matchingRecord.store(record);
    m_listenerUpdateDue.store(true, std::memory_order_release);
}

void ConvolutionCabBase::clearCabinetListeners()
{
    std::lock_guard lock(m_listenerMutex);
    m_listeners->clear();
}

void ConvolutionCabBase::addCabinetListener(ComponentAudioBase* amplifier)
{
    std::lock_guard lock(m_listenerMutex);
    m_listeners->push_back(amplifier);
}

std::vector<ComponentAudioBase*> ConvolutionCabBase::cabinetListeners()
{
    std::lock_guard lock(m_listenerMutex);
    return *m_listeners;
}

void ConvolutionCabBase::notify(bool none)
{
    for (ComponentAudioBase* listener : *m_listeners) {
        if (ComponentAudioAmpBase* amplifier = ComponentAudioAmpBase::of(listener)) {
            if (none)
                amplifier->setCabinetResponse(kNoCabinet, nullptr);
            else
                amplifier->setCabinetResponse(m_matchingId.load(), m_matchingRecord.load());
        }
    }
}

void ConvolutionCabBase::notifyCabinetListeners()
{
    if (!isRunning())
        return;
    std::lock_guard lock(m_listenerMutex);
    notify(false);
}

void ConvolutionCabBase::notifyCabinetListenersNone()
{
    std::lock_guard lock(m_listenerMutex);
    notify(true);
}

// ---- audio thread ----

void ConvolutionCabBase::process(const float* const* input, float* const* output, int32_t frames)
{
    if (frames <= 0 || m_scratch == nullptr || frames > m_scratchFrames)
        return;
    Convolver* activeConvolver = active();
    if (activeConvolver == nullptr)
        return;
    takeOnOffJump();
    const int32_t block = m_scratchFrames;
    float* mono = m_scratch;
    float* standbyOut[2] = {m_scratch + block, m_scratch + 2 * block};
    float* dry[2] = {m_scratch + 3 * block, m_scratch + 4 * block};

    const bool onOff = onOffActive();
    if (onOff) {
        std::memcpy(dry[0], input[0], sizeof(float) * frames);
        std::memcpy(dry[1], input[1], sizeof(float) * frames);
    }

    const float* source[2];
    if (isStereo()) {
        source[0] = input[0];
        source[1] = input[1];
    } else {
        for (int32_t i = 0; i < frames; ++i)
            mono[i] = (input[0][i] + input[1][i]) * 0.5f;
        source[0] = source[1] = mono;
    }

    const bool crossFading = m_crossFadeRunning.load();
    if (m_inputFade.isRamping() || crossFading) {
        for (int32_t i = 0; i < frames; ++i) {
            m_inputFade.advanceSample();
            const float fade = m_inputFade.current(0);
            m_standbyInput[0][i] = source[0][i] * fade;
            m_standbyInput[1][i] = source[1][i] * fade;
        }
        // While the worker writes the standby it is skipped: its output keeps the last block.
        if (acquireStandbyForAudio()) {
            if (Convolver* s = standby()) {
                const float* in[2] = {m_standbyInput[0], m_standbyInput[1]};
                s->process(in, standbyOut, frames);
            }
            releaseStandbyFromAudio();
        }
    }

    activeConvolver->process(source, output, frames);

    if (crossFading) {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                output[c][i] += (standbyOut[c][i] - output[c][i]) * m_crossFade.at(i);
        m_crossFade.advance(frames);
    }

    m_airStage.process(output, frames);
    measureLearning(output, frames);

    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            output[c][i] *= m_volumeGain.at(i);
    m_volumeGain.advance(frames);

    float peak[2] = {0.0f, 0.0f};
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            peak[c] = std::max(peak[c], std::fabs(output[c][i]));
    if (peak[0] > m_peakLeft.load(std::memory_order_relaxed))
        m_peakLeft.store(peak[0], std::memory_order_relaxed);
    if (peak[1] > m_peakRight.load(std::memory_order_relaxed))
        m_peakRight.store(peak[1], std::memory_order_relaxed);

    if (onOff) {
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                output[c][i] = dry[c][i] + (output[c][i] - dry[c][i]) * m_onOffGain.at(i);
        m_onOffGain.advance(frames);
    }
}

void ConvolutionCabBase::processControl()
{
    updateRamps();
    if (m_handOverPending.load() && !m_inputFade.isRamping()) {
        // Warm-up: the standby's input fades in from silence.
        m_inputFade.setNow(0, 0.0f);
        m_inputFade.setTarget(0, 1.0f);
    }
    m_inputFade.updateBlock();
    if (m_airStage.advanceBlock() && m_airStage.switchState() == kSwitchingOff)
        m_airStage.switchOff(false);
    advanceHandOver(m_inputFade.isRamping());
    if (m_listenerUpdateDue.load(std::memory_order_acquire)) {
        std::unique_lock lock(m_listenerMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            if (isRunning())
                notify(false);
            m_listenerUpdateDue.store(false, std::memory_order_relaxed);
        }
    }
}

} // namespace OVN::DSP

#include "engine/inout/InOutProcessor.h"

#include "engine/comp/AudioSystemData.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/gain/DecibelGainTable.h"
#include "engine/inout/AudioInAudioData.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/OutputLimiter.h"

#include <algorithm>
#include <cmath>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::AudioInAudioData;
using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::SignalRecord;

namespace {

// Master volume: v in 0..1 spans 44.1697 dB up to +6 dB; the linear value at v = 0 (1/81)
// is taken off and the rest rescaled so that 0 is silence and 1.0 stays 0 dB.
constexpr float kMasterRangeDecibels = 44.1697f;
constexpr float kMasterFloorDecibels = -38.1697f;
constexpr float kMasterFloorGain = 0.012345679f;
constexpr float kMasterRescale = 1.0062261f;


// Copies channel 0 and 1 of a host array into a bus pair; one channel feeds both sides,
// missing channels or null pointers give silence.
void copyPair(float* const* channels, int32_t count, int32_t offset, int32_t n, const SignalRecord* bus) noexcept
{
    if (!bus || bus->buffers.size() < 2)
        return;
    for (int32_t side = 0; side < 2; ++side) {
        float* destination = bus->buffers[static_cast<size_t>(side)];
        if (!destination)
            continue;
        const int32_t source = count >= 2 ? side : 0;
        const float* from = (channels && count > 0) ? channels[source] : nullptr;
        if (from)
            std::copy_n(from + offset, n, destination);
        else
            std::fill_n(destination, n, 0.0f);
    }
}

float peakOf(const float* samples, int32_t n) noexcept
{
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

bool hasPair(const SignalRecord* bus)
{
    return bus && bus->buffers.size() >= 2 && bus->buffers[0] && bus->buffers[1];
}

} // namespace

InOutProcessor::InOutProcessor()
{
    if (DynamicsFactory* factory = DynamicsFactory::installed())
        m_limiter = factory->newOutputLimiter();
}

InOutProcessor::~InOutProcessor() = default;

void InOutProcessor::setChannelSets(const SignalRecord& mainBus, const SignalRecord& mixBus,
                                    const SignalRecord& sideChainBus)
{
    m_mainBus = &mainBus;
    m_mixBus = &mixBus;
    m_sideChainBus = &sideChainBus;
}

float InOutProcessor::masterGain(float value)
{
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float level = kMasterRangeDecibels * v + kMasterFloorDecibels;
    const float linear =
        OVN::DSP::DecibelGainTable::shared().lookup(OVN::DSP::DecibelGainTable::indexForDecibels(level));
    return std::max(0.0f, (linear - kMasterFloorGain) * kMasterRescale);
}

// ---- effect life cycle ----

bool InOutProcessor::init()
{
    if (m_limiter) {
        m_limiter->initialize();
        m_limiter->setParamLimit(kLimiterLimit);
        m_limiter->setParamHold(kLimiterHold);
        m_limiter->setParamRelease(kLimiterRelease);
    }
    m_limiterOn.store(true, std::memory_order_relaxed);
    m_limiterRequest.store(kNoRequest, std::memory_order_relaxed);
    m_rampBlocksLeft = 0;
    m_rampLength = 0;
    m_rampStep = 0.0f;
    // The first control pass ramps to the master volume stored so far.
    m_targetChanged.store(true, std::memory_order_release);
    return true;
}

void InOutProcessor::release()
{
    if (m_limiter)
        m_limiter->deinitialize();
}

void InOutProcessor::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t block = std::max(blockSize, 1);
    m_rampLength = std::max(1, static_cast<int32_t>(std::floor(kRampSeconds * sampleRate / block + 0.5f)));
    m_rampStep = 1.0f / static_cast<float>(block * m_rampLength);
    if (m_limiter)
        m_limiter->prepare(sampleRate, blockSize, 1);
}

void InOutProcessor::resetEffect()
{
    if (m_limiter)
        m_limiter->reset();
}

void InOutProcessor::switchOn(bool /*fade*/)
{
    if (m_limiter)
        m_limiter->switchOnNow(false);
}

void InOutProcessor::switchOffEffect(bool fade)
{
    if (m_limiter)
        m_limiter->switchOff(fade);
}

// ---- audio passes ----

void InOutProcessor::readInput(const AudioSystemData& span, int32_t n) noexcept
{
    n = std::clamp(n, 0, SignalRecord::kBlockFrames);
    copyPair(span.inputs, span.inputCount, span.spanOffset, n, m_mainBus);
    copyPair(span.sideChain, span.sideChainCount, span.spanOffset, n, m_sideChainBus);
    if (m_mixBus)
        for (float* channel : m_mixBus->buffers)
            if (channel)
                std::fill_n(channel, n, 0.0f);
}

InOutProcessor::Peaks InOutProcessor::writeOutput(const AudioSystemData& span, int32_t n) noexcept
{
    Peaks peaks;
    n = std::clamp(n, 0, SignalRecord::kBlockFrames);
    if (!hasPair(m_mainBus))
        return peaks;
    float* left = m_mainBus->buffers[0];
    float* right = m_mainBus->buffers[1];
    const float* mixLeft = hasPair(m_mixBus) ? m_mixBus->buffers[0] : nullptr;
    const float* mixRight = hasPair(m_mixBus) ? m_mixBus->buffers[1] : nullptr;

    if (n > 0) {
        // Whole groups of four: the buffers hold a whole internal block, a multiple of four,
        // so the frames of the last group beyond n are computed too.
        const int32_t groups = (n + 3) / 4;
        for (int32_t g = 0; g < groups; ++g) {
            for (int32_t lane = 0; lane < 4; ++lane) {
                const int32_t k = 4 * g + lane;
                const float gain = m_masterGain[static_cast<size_t>(lane)];
                left[k] = (left[k] + (mixLeft ? mixLeft[k] : 0.0f)) * gain;
                right[k] = (right[k] + (mixRight ? mixRight[k] : 0.0f)) * gain;
            }
            for (size_t lane = 0; lane < 4; ++lane)
                m_masterGain[lane] += m_masterStep[lane];
        }
        // Step back to the gain of frame n, where the next block continues.
        if (const int32_t rest = n % 4; rest != 0) {
            const float back = static_cast<float>(4 - rest) * 0.25f;
            for (size_t lane = 0; lane < 4; ++lane)
                m_masterGain[lane] -= back * m_masterStep[lane];
        }
    }
    m_currentGain += static_cast<float>(n) * m_gainPerFrame;

    if (m_limiter && n > 0 && m_limiterOn.load(std::memory_order_relaxed))
        m_limiter->process(left, right, n);

    const int32_t o = span.spanOffset;
    float* out0 = (span.outputs && span.outputCount >= 1) ? span.outputs[0] : nullptr;
    float* out1 = (span.outputs && span.outputCount >= 2) ? span.outputs[1] : nullptr;
    if (out0)
        std::copy_n(left, n, out0 + o);
    if (out1)
        std::copy_n(right, n, out1 + o);
    peaks.first = out0 ? peakOf(out0 + o, n) : 0.0f;
    if (span.outputCount >= 2)
        peaks.second = out1 ? peakOf(out1 + o, n) : 0.0f;
    else
        peaks.second = peaks.first;
    return peaks;
}

void InOutProcessor::control() noexcept
{
    if (m_targetChanged.exchange(false, std::memory_order_acq_rel)) {
        const float target = m_targetGain.load(std::memory_order_relaxed);
        const float last = m_masterGain[3];
        const float step = (target - last) * m_rampStep;
        if (step * step < kSnapSquared) {
            m_gainPerFrame = 0.0f;
            m_currentGain = target;
            m_masterGain.fill(target);
            m_masterStep.fill(0.0f);
        } else {
            for (size_t lane = 0; lane < 4; ++lane)
                m_masterGain[lane] = last + static_cast<float>(lane) * step;
            m_masterStep.fill(4.0f * step);
            m_gainPerFrame = step;
            m_rampBlocksLeft = m_rampLength;
        }
    } else if (m_rampBlocksLeft > 0 && --m_rampBlocksLeft == 0) {
        const float target = m_targetGain.load(std::memory_order_relaxed);
        m_gainPerFrame = 0.0f;
        m_currentGain = target;
        m_masterGain.fill(target);
        m_masterStep.fill(0.0f);
    }
    applyLimiterRequest();
    if (m_limiter)
        m_limiter->control();
}

// ---- setters ----

void InOutProcessor::setMasterAmp(float value)
{
    m_targetGain.store(masterGain(value), std::memory_order_relaxed);
    m_targetChanged.store(true, std::memory_order_release);
}

void InOutProcessor::setLimiterOnOff(bool on)
{
    if (m_limiterOn.exchange(on, std::memory_order_relaxed) == on)
        return;
    int32_t pending = m_limiterRequest.load(std::memory_order_relaxed);
    int32_t next;
    do {
        if (!on)
            next = kRequestOff;
        else
            next = (pending == kRequestOff || pending == kRequestOffThenOn) ? kRequestOffThenOn : kRequestOn;
    } while (!m_limiterRequest.compare_exchange_weak(pending, next, std::memory_order_acq_rel));
}

void InOutProcessor::applyLimiterRequest() noexcept
{
    const int32_t request = m_limiterRequest.exchange(kNoRequest, std::memory_order_acq_rel);
    if (request == kNoRequest || !m_limiter)
        return;
    bool busy = m_limiter->isRunning();
    if (request == kRequestOff || request == kRequestOffThenOn) {
        if (busy)
            m_limiter->switchOff(false);
        busy = false;
    }
    if ((request == kRequestOn || request == kRequestOffThenOn) && !busy) {
        m_limiter->reset();
        m_limiter->switchOnNow(false);
    }
}

// ---- input-stage forwarders ----

AudioInAudioData* InOutProcessor::inputStage() const
{
    if (m_database == nullptr)
        return nullptr;
    OVN::VLTR::DB::SoundDatabase* sound = m_database->soundDatabase();
    if (sound == nullptr)
        return nullptr;
    // The fixed-unit registry, not the unit list: the host may automate the input parameters
    // on the audio thread while the editor changes the list.
    OVN::VLTR::COMP::Component* unit = sound->rack().audioInUnit();
    if (unit == nullptr || !unit->hasAudio())
        return nullptr;
    return dynamic_cast<AudioInAudioData*>(unit->audio()->effectBase());
}

void InOutProcessor::setGate(bool on)
{
    if (AudioInAudioData* data = inputStage())
        data->setGate(on);
}

void InOutProcessor::setAmp(float value)
{
    if (AudioInAudioData* data = inputStage())
        data->setAmp(value);
}

float InOutProcessor::getAmp() const
{
    const AudioInAudioData* data = inputStage();
    return data ? data->getAmp() : 0.0f;
}

void InOutProcessor::setThreshold(float value)
{
    if (AudioInAudioData* data = inputStage())
        data->setThreshold(value);
}

float InOutProcessor::getThreshold() const
{
    AudioInAudioData* data = inputStage();
    return data ? data->getThreshold() : 0.0f;
}

void InOutProcessor::setLeftChannelOn(bool on)
{
    if (AudioInAudioData* data = inputStage())
        data->setLeftChannelOn(on);
}

bool InOutProcessor::isLeftChannelOn() const
{
    const AudioInAudioData* data = inputStage();
    return data ? data->isLeftChannelOn() : false;
}

void InOutProcessor::setRightChannelOn(bool on)
{
    if (AudioInAudioData* data = inputStage())
        data->setRightChannelOn(on);
}

bool InOutProcessor::isRightChannelOn() const
{
    const AudioInAudioData* data = inputStage();
    return data ? data->isRightChannelOn() : false;
}

void InOutProcessor::learnThreshold(bool on)
{
    if (AudioInAudioData* data = inputStage())
        data->learnThreshold(on);
}

bool InOutProcessor::getLearnButtonState() const
{
    const AudioInAudioData* data = inputStage();
    return data ? data->getLearnButtonState() : false;
}

float InOutProcessor::displayGateLamp() const
{
    const AudioInAudioData* data = inputStage();
    return data ? data->displayGateLamp() : 0.0f;
}

} // namespace OVN::VLTR::AUDIO

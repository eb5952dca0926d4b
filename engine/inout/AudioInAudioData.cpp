#include "engine/inout/AudioInAudioData.h"

#include "engine/gain/DecibelGainTable.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/InputGate.h"
#include "engine/inout/RemotePanelState.h"

#include <algorithm>
#include <cmath>

namespace OVN::VLTR::COMP {

namespace {

// Input gain: the normalised value spans -20 .. +20 dB.
constexpr float kGainRangeDecibels = 40.0f;
constexpr float kGainFloorDecibels = -20.0f;

int32_t rampBlocks(float sampleRate, int32_t blockSize)
{
    const int32_t block = std::max(blockSize, 1);
    return std::max(1, static_cast<int32_t>(std::floor(AudioInAudioData::kRampSeconds * sampleRate / block + 0.5f)));
}

void mergePeak(std::atomic<float>& peak, float value)
{
    // Only the audio thread raises the peak; the editor may clear it meanwhile, which at
    // worst loses one block's peak.
    if (value > peak.load(std::memory_order_relaxed))
        peak.store(value, std::memory_order_relaxed);
}

} // namespace

AudioInAudioData::AudioInAudioData()
{
    if (OVN::VLTR::AUDIO::DynamicsFactory* factory = OVN::VLTR::AUDIO::DynamicsFactory::installed())
        m_gate = factory->newInputGate();
}

AudioInAudioData::~AudioInAudioData() = default;

// ---- settings ----

void AudioInAudioData::setAmp(float value)
{
    const float v = std::clamp(value, 0.0f, 1.0f);
    m_inputGainValue.store(v, std::memory_order_relaxed);
    const float decibels = kGainRangeDecibels * v + kGainFloorDecibels;
    m_inputGain.store(OVN::DSP::DecibelGainTable::shared().lookup(OVN::DSP::DecibelGainTable::indexForDecibels(decibels)),
                      std::memory_order_relaxed);
    rebuildMatrix();
}

void AudioInAudioData::setGate(bool on)
{
    m_gateOn.store(on, std::memory_order_relaxed);
    m_crossfadeTarget.store(on ? 1.0f : 0.0f, std::memory_order_relaxed);
    m_crossfadeChanged.store(true, std::memory_order_release);
}

void AudioInAudioData::setThreshold(float value)
{
    m_thresholdValue.store(value, std::memory_order_relaxed);
    if (m_gate)
        m_gate->setThreshold(value);
}

float AudioInAudioData::getThreshold()
{
    if (m_gate && m_gate->takeLearnedThreshold())
        m_thresholdValue.store(m_gate->getThreshold(), std::memory_order_relaxed);
    return m_thresholdValue.load(std::memory_order_relaxed);
}

void AudioInAudioData::learnThreshold(bool on)
{
    if (on && m_gate)
        m_gate->learnThreshold();
}

bool AudioInAudioData::getLearnButtonState() const
{
    return m_gate ? m_gate->isLearning() : false;
}

float AudioInAudioData::displayGateLamp() const
{
    if (m_crossfadeTarget.load(std::memory_order_relaxed) == 0.0f || !m_gate)
        return 0.0f;
    return m_gate->getGain();
}

void AudioInAudioData::setLeftChannelOn(bool on)
{
    m_leftSelected.store(on, std::memory_order_relaxed);
    RemotePanelState* panel = remotePanel();
    if (on && panel && panel->controllerActive()) {
        panel->setControllerOnLeftInput(false);
        panel->setChannelUnconfirmed(false);
    }
    rebuildMatrix();
}

void AudioInAudioData::setRightChannelOn(bool on)
{
    m_rightSelected.store(on, std::memory_order_relaxed);
    RemotePanelState* panel = remotePanel();
    if (on && panel && panel->controllerActive()) {
        panel->setControllerOnLeftInput(true);
        panel->setChannelUnconfirmed(false);
    }
    rebuildMatrix();
}

bool AudioInAudioData::isLeftChannelOn() const
{
    const RemotePanelState* panel = remotePanel();
    if (!panel)
        return false;
    if (panel->controllerActive())
        return !panel->channelUnconfirmed() && !panel->controllerOnLeftInput()
               && (panel->getDetectLeft() || panel->getDetectRight());
    return m_leftSelected.load(std::memory_order_relaxed);
}

bool AudioInAudioData::isRightChannelOn() const
{
    const RemotePanelState* panel = remotePanel();
    if (!panel)
        return false;
    if (panel->controllerActive())
        return !panel->channelUnconfirmed() && panel->controllerOnLeftInput()
               && (panel->getDetectLeft() || panel->getDetectRight());
    return m_rightSelected.load(std::memory_order_relaxed);
}

void AudioInAudioData::rebuildMatrix()
{
    const float g = m_inputGain.load(std::memory_order_relaxed);
    const RemotePanelState* panel = remotePanel();
    const bool left = m_leftSelected.load(std::memory_order_relaxed);
    const bool right = m_rightSelected.load(std::memory_order_relaxed);
    std::array<float, 4> target{};
    if (!panel)
        target = {0.0f, 0.0f, 0.0f, 0.0f};
    else if (panel->controllerActive() || (left && right))
        target = {g, 0.0f, 0.0f, g};
    else if (left)
        target = {g, g, 0.0f, 0.0f};
    else if (right)
        target = {0.0f, 0.0f, g, g};
    for (size_t lane = 0; lane < 4; ++lane)
        m_matrixTarget[lane].store(target[lane], std::memory_order_relaxed);
    m_matrixState.store(kChanged, std::memory_order_relaxed);
    m_matrixChanged.store(true, std::memory_order_release);
}

float AudioInAudioData::peakLeft(bool clear)
{
    return clear ? m_peakLeft.exchange(0.0f, std::memory_order_relaxed) : m_peakLeft.load(std::memory_order_relaxed);
}

float AudioInAudioData::peakRight(bool clear)
{
    return clear ? m_peakRight.exchange(0.0f, std::memory_order_relaxed) : m_peakRight.load(std::memory_order_relaxed);
}

// ---- effect life cycle ----

bool AudioInAudioData::init()
{
    if (m_gate)
        m_gate->initialize();
    return true;
}

void AudioInAudioData::release()
{
    if (m_gate)
        m_gate->deinitialize();
}

void AudioInAudioData::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t n = rampBlocks(sampleRate, blockSize);
    const float increment = 1.0f / static_cast<float>(std::max(blockSize, 1) * n);
    m_matrixLength = n;
    m_crossfadeLength = n;
    m_matrixIncrement = increment;
    m_crossfadeIncrement = increment;
    if (m_gate) {
        m_gate->prepare(sampleRate, blockSize, 1);
        m_gate->setParamRelease(kGateRelease);
        m_gate->setParamHissFilter(kGateHissFilter);
    }
}

void AudioInAudioData::resetEffect()
{
    if (m_gate)
        m_gate->reset();
}

void AudioInAudioData::switchOn(bool fade)
{
    if (m_gate)
        m_gate->switchOnNow(fade);
}

void AudioInAudioData::switchOffEffect(bool fade)
{
    if (m_gate)
        m_gate->switchOff(fade);
}

// ---- audio ----

void AudioInAudioData::process(float* left, float* right, int32_t n) noexcept
{
    if (!left || !right || n <= 0)
        return;
    if (m_matrixRamping) {
        for (int32_t i = 0; i < n; ++i) {
            for (size_t lane = 0; lane < 4; ++lane)
                m_matrixCurrent[lane] += m_matrixStep[lane];
            const float l = left[i];
            const float r = right[i];
            left[i] = m_matrixCurrent[0] * l + m_matrixCurrent[2] * r;
            right[i] = m_matrixCurrent[1] * l + m_matrixCurrent[3] * r;
        }
    } else {
        const std::array<float, 4> m = m_matrixCurrent;
        for (int32_t i = 0; i < n; ++i) {
            const float l = left[i];
            const float r = right[i];
            left[i] = m[0] * l + m[2] * r;
            right[i] = m[1] * l + m[3] * r;
        }
    }

    if (m_gateActive && m_gate) {
        m_gate->process(left, right, n, m_crossfadeCurrent, m_crossfadeStep);
        m_crossfadeCurrent += static_cast<float>(n) * m_crossfadeStep;
    }

    float peakL = 0.0f;
    float peakR = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        peakL = std::max(peakL, std::fabs(left[i]));
        peakR = std::max(peakR, std::fabs(right[i]));
    }
    mergePeak(m_peakLeft, peakL);
    mergePeak(m_peakRight, peakR);
}

void AudioInAudioData::control() noexcept
{
    // Cross-fade between the input and the gated signal.
    const bool gateOn = m_gateOn.load(std::memory_order_relaxed);
    if (m_crossfadeChanged.exchange(false, std::memory_order_acq_rel)) {
        const float target = m_crossfadeTarget.load(std::memory_order_relaxed);
        if (gateOn)
            m_gateActive = true;
        m_crossfadeStep = (target - m_crossfadeCurrent) * m_crossfadeIncrement;
        if (m_crossfadeStep * m_crossfadeStep < kSnapSquared) {
            m_crossfadeStep = 0.0f;
            m_crossfadeCurrent = target;
            m_crossfadeCountdown = 0;
            // Nothing left to fade: a switched-off gate stops at once.
            if (!gateOn)
                m_gateActive = false;
        } else {
            m_crossfadeCountdown = m_crossfadeLength;
        }
    } else if (m_crossfadeCountdown > 0 && --m_crossfadeCountdown == 0) {
        m_crossfadeStep = 0.0f;
        m_crossfadeCurrent = m_crossfadeTarget.load(std::memory_order_relaxed);
        if (!gateOn)
            m_gateActive = false;
    }

    // Channel matrix.
    if (m_matrixChanged.exchange(false, std::memory_order_acq_rel)) {
        m_matrixState.store(kStarted, std::memory_order_relaxed);
        bool anyStep = false;
        for (size_t lane = 0; lane < 4; ++lane) {
            const float target = m_matrixTarget[lane].load(std::memory_order_relaxed);
            const float step = (target - m_matrixCurrent[lane]) * m_matrixIncrement;
            if (step * step < kSnapSquared) {
                m_matrixCurrent[lane] = target;
                m_matrixStep[lane] = 0.0f;
            } else {
                m_matrixStep[lane] = step;
                anyStep = true;
            }
        }
        if (anyStep) {
            m_matrixCountdown = m_matrixLength;
            m_matrixRamping = true;
        } else {
            m_matrixRamping = false;
            m_matrixState.store(kFinished, std::memory_order_relaxed);
        }
    } else if (m_matrixCountdown > 0 && --m_matrixCountdown == 0) {
        for (size_t lane = 0; lane < 4; ++lane) {
            m_matrixCurrent[lane] = m_matrixTarget[lane].load(std::memory_order_relaxed);
            m_matrixStep[lane] = 0.0f;
        }
        m_matrixRamping = false;
        m_matrixState.store(kFinished, std::memory_order_relaxed);
    } else {
        const int32_t state = m_matrixState.load(std::memory_order_relaxed);
        if (state == kStarted)
            m_matrixState.store(kRunning, std::memory_order_relaxed);
        else if (state == kFinished)
            m_matrixState.store(kIdle, std::memory_order_relaxed);
    }

    if (m_gate)
        m_gate->control();
}

} // namespace OVN::VLTR::COMP

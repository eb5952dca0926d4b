#include "engine/ab/InterfaceBase.h"

#include "engine/ab/AudioBlockResampling.h"
#include "engine/ab/AudioLayout.h"
#include "engine/ab/IInstrument.h"
#include "engine/ab/SyncedClock.h"
#include "platform/FloatMode.h"
#include "platform/Timing.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace OVN::AB {

namespace {

constexpr size_t kEventNodeSize = sizeof(EventNode);
// The load is 110 x processing time / block duration, so it reaches 100 when processing takes
// 1 / 1.1 of the block's real time.
constexpr double kLoadScale = 110.0;
constexpr float kLoadKeep = 0.7f;
constexpr float kLoadTake = 0.3f;
constexpr float kLoadLimit = 100.0f;
constexpr float kClipLimit = 1.0f;
constexpr uint32_t kRateCandidates[][2] = {
    // numerator, denominator of internal rate / host rate, in the order they are tried
    {1, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 3}, {1, 4}, {2, 1}, {3, 2}, {4, 3}, {3, 1}, {4, 1},
};
constexpr uint32_t kPartnerRateA = 44100;
constexpr uint32_t kPartnerRateB = 48000;
constexpr uint32_t kMaskBits = 32;
constexpr uint32_t kAllChannelsOff = 0xFFFFFFFFu;

float loadFactorFor(uint32_t rate) { return float(double(rate) * kLoadScale / double(GP::performanceFrequency())); }

// Saves the caller's floating-point environment and SSE control word, sets the processing mode
// (exceptions masked, round to nearest, flush-to-zero and denormals-are-zero) and restores both
// when the block ends, also when an exception leaves it.
class ProcessingFloatScope {
public:
    ProcessingFloatScope() {
        std::fegetenv(&m_environment);
#if defined(__SSE__)
        m_controlWord = _mm_getcsr();
#endif
        GP::setProcessingFloatMode();
    }
    ~ProcessingFloatScope() {
#if defined(__SSE__)
        _mm_setcsr(m_controlWord);
#endif
        std::fesetenv(&m_environment);
    }
    ProcessingFloatScope(const ProcessingFloatScope&) = delete;
    ProcessingFloatScope& operator=(const ProcessingFloatScope&) = delete;

private:
    std::fenv_t m_environment;
#if defined(__SSE__)
    unsigned m_controlWord = 0;
#endif
};

// The answer to the host's challenge: eight bytes at a time, each answer byte mixed with the
// challenge byte at the same place and two fixed key bytes. The host runs the same routine.
constexpr uint8_t kChallengeKey[8] = {0x56, 0x37, 0xB1, 0x4F, 0xE2, 0x0D, 0x9A, 0x63};
constexpr uint8_t kChallengeSalt[8] = {0xC4, 0x1B, 0x72, 0xAD, 0x38, 0xF5, 0x5E, 0x89};

uint8_t rotateLeft(uint8_t value, unsigned by) { return uint8_t((value << by) | (value >> (8 - by))); }

} // namespace

InterfaceBase::InterfaceBase(uint32_t inputChannels, uint32_t outputChannels)
    : m_outputChannelCount(outputChannels),
      m_inputChannelCount(inputChannels),
      m_eventPool(kEventNodeSize, kEventPoolNodes, kEventPoolNodes),
      m_events(m_eventPool),
      m_loadFactor(loadFactorFor(kDefaultSampleRate)) {}

InterfaceBase::~InterfaceBase() {
    m_running.store(false, std::memory_order_release);
    // A block in progress finishes first.
    m_engineMutex.lock();
    m_engineMutex.unlock();
    m_ownInputs.clear();
    m_ownOutputs.clear();
}

// ---- life cycle

bool InterfaceBase::start() {
    if (!m_instrument)
        return false;
    std::lock_guard lock(m_engineMutex);
    if (!m_instrument->initialize())
        return false;
    m_instrumentInputs = &m_instrument->inputs();
    m_instrumentOutputs = &m_instrument->outputs();
    configureBlocks(true);
    if (m_clock)
        m_clock->prepare();
    m_instrument->setSampleRate(m_internalRate);
    m_instrument->audioStarted();
    m_started = true;
    if (m_ratioPending) {
        // Runs the instrument at the ratio it asked for; the negotiation sets the running
        // flag itself (and leaves it clear when it finds no usable rate).
        m_ratioPending = false;
        setHostSampleRate(m_hostRate);
        return true;
    }
    m_running.store(true, std::memory_order_release);
    return true;
}

void InterfaceBase::stop() {
    m_running.store(false, std::memory_order_release);
    if (!m_instrument)
        return;
    // The host no longer renders this instance; holding the engine makes sure no block is
    // still inside the instrument that is about to go.
    std::lock_guard lock(m_engineMutex);
    m_instrument->shutdown();
    m_events.takeStack(m_eventStack, nullptr);
    clearEvents();
    if (m_hostInputs == m_instrumentInputs)
        m_hostInputs = nullptr;
    if (m_hostOutputs == m_instrumentOutputs)
        m_hostOutputs = nullptr;
    m_instrumentInputs = nullptr;
    m_instrumentOutputs = nullptr;
    m_instrument.reset();
    m_started = false;
}

bool InterfaceBase::isRunning() const {
    return m_running.load(std::memory_order_acquire) && m_suspendCount.load(std::memory_order_acquire) == 0;
}

void InterfaceBase::attachInstrument(std::unique_ptr<IInstrument> instrument) { m_instrument = std::move(instrument); }

void InterfaceBase::setOffline(bool on) {
    m_offline = on;
    if (m_instrument)
        m_instrument->setOffline(on);
}

void InterfaceBase::suspend(bool enter) {
    std::lock_guard lock(m_engineMutex);
    if (enter)
        m_suspendCount.fetch_add(1, std::memory_order_acq_rel);
    else if (m_suspendCount.load(std::memory_order_acquire) > 0)
        m_suspendCount.fetch_sub(1, std::memory_order_acq_rel);
}

void InterfaceBase::setInstrumentAudioDevice(const std::string& text) {
    if (m_instrument)
        m_instrument->audioDeviceChanged(text);
}

int32_t InterfaceBase::hostParameterState(uint32_t) { return 0; }

int64_t InterfaceBase::notifyInstrument(int32_t code, int64_t value, void* data) {
    return m_instrument ? m_instrument->notify(code, value, data) : 0;
}

// ---- audio thread

bool InterfaceBase::tryEnter() {
    if (!m_running.load(std::memory_order_acquire) || m_suspendCount.load(std::memory_order_acquire) > 0)
        return false;
    return m_engineMutex.tryLock();
}

uint32_t InterfaceBase::internalFramesFor(uint32_t hostFrames) const {
    return m_inputConverter.outputFramesFor(hostFrames);
}

void InterfaceBase::processBlock() {
    ProcessingFloatScope floatScope;
    const int64_t start = GP::performanceCounter();

    if (m_inputMasks.changes.load(std::memory_order_acquire) != 0)
        applyInputChannelMasks();
    if (m_outputMasks.changes.load(std::memory_order_acquire) != 0)
        applyOutputChannelMasks();

    const uint32_t hostFrames = m_hostOutputs != nullptr ? m_hostOutputs->frameCount() : 0;
    if (m_instrument && m_instrumentInputs != nullptr && m_instrumentOutputs != nullptr) {
        if (!m_conversionActive) {
            m_instrument->process(hostFrames);
        } else {
            // The instrument's output blocks hold one second and are never reallocated here.
            const uint32_t outputFrames = std::min(internalFramesFor(hostFrames), m_instrumentOutputs->capacity());
            for (AudioBlock* block : m_instrumentOutputs->blocks())
                block->setFrameCount(outputFrames);
            m_instrumentOutputs->setFrameCount(outputFrames);
            if (m_inputChannelCount > 0 && m_hostInputs != nullptr && !m_hostInputs->empty()) {
                convertInput((*m_hostInputs)[0].frameCount());
            } else {
                m_internalFrameCount = outputFrames;
                m_inputConverter.skip(hostFrames, outputFrames);
            }
            m_instrument->process(m_internalFrameCount);
            if (m_hostOutputs != nullptr)
                m_outputConverter.processBuffers<AudioBlock>(m_instrumentOutputs->constBlocks(), m_hostOutputs->blocks(),
                                                             int32_t(m_internalFrameCount));
        }
    }

    clearEvents();

    if (m_clipOutputs && m_hostOutputs != nullptr) {
        for (AudioBlock* block : m_hostOutputs->blocks())
            if (!block->isAllSilent() && block->channels() != nullptr)
                block->clip(0, block->frameCount(), kClipLimit);
    }

    const int32_t ticks = int32_t(GP::counterDifference(start, GP::performanceCounter()));
    if (ticks > 0 && hostFrames > 0) {
        m_lastLoad = float(ticks) / float(hostFrames) * m_loadFactor;
        m_smoothedLoad = std::min(kLoadLimit, kLoadKeep * m_smoothedLoad + kLoadTake * m_lastLoad);
    }
}

void InterfaceBase::convertInput(uint32_t hostFrames) {
    AudioBlockSet& inputs = *m_instrumentInputs;
    const uint32_t frames = internalFramesFor(hostFrames);
    if (frames != inputs.capacity()) {
        // The blocks were given one second when they were prepared. A longer host block would
        // need new buffers, which the audio thread never allocates: its frames beyond that
        // second are dropped instead.
        for (AudioBlock* block : inputs.blocks())
            block->setFrameCount(frames);
        inputs.setCapacity(frames);
        inputs.setFrameCount(frames);
    }
    m_internalFrameCount = inputs.empty() ? frames : std::min(frames, inputs[0].frameCount());
    m_inputConverter.processBuffers<AudioBlock>(m_hostInputs->constBlocks(), inputs.blocks(), int32_t(hostFrames));
}

void InterfaceBase::clearEvents() {
    m_events.clear();
    m_eventCursor = nullptr;
}

void InterfaceBase::takeQueuedEvents() { m_events.takeStack(m_eventStack, this); }

void InterfaceBase::discardQueuedEvents() {
    for (EventNode* node = m_eventStack.takeAll(); node != nullptr;) {
        EventNode* older = node->stackLink;
        m_eventPool.release(node);
        node = older;
    }
}

bool InterfaceBase::postAutomationEvent(uint32_t index, float value) {
    if ((m_featureMask & kFeatureParameterEvents) == 0)
        return false;
    void* slot = m_eventPool.tryAllocate();
    if (slot == nullptr) {
        m_droppedAutomationEvents.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    auto* node = new (slot) EventNode;
    node->event = TimedEvent::parameterChange(0, index, value);
    m_eventStack.push(node);
    return true;
}

// ---- rate negotiation

void InterfaceBase::setHostSampleRate(uint32_t rate) {
    m_running.store(false, std::memory_order_release);
    const int32_t latencyBefore = latencySamples();
    // Recursive: the instrument's setSampleRate may ask for a ratio, which comes back here.
    std::lock_guard lock(m_engineMutex);
    m_hostRate = rate;
    m_loadFactor = loadFactorFor(rate);

    uint32_t internal = 0;
    if (!m_instrument || m_instrument->supportsSampleRate(rate)) {
        internal = m_ratioRequested && m_ratioNumerator != m_ratioDenominator
                       ? uint32_t(uint64_t(rate) * m_ratioNumerator / m_ratioDenominator)
                       : rate;
    } else {
        uint32_t numerator = 1;
        uint32_t denominator = 1;
        internal = findSupportedRatio(rate, numerator, denominator);
        if (internal == 0) {
            if (isSampleRateSupported(kPartnerRateA))
                internal = kPartnerRateA;
            else if (isSampleRateSupported(kPartnerRateB))
                internal = kPartnerRateB;
        }
    }
    if (internal == 0)
        return; // no usable rate: the engine stays stopped

    m_internalRate = internal;
    m_conversionActive = internal != rate;
    if (m_conversionActive) {
        setUpConverters();
        m_eventTimeScaling = true;
        m_internalToHostRatio = double(internal) / double(rate);
    }
    prepareBlocks();
    if (m_clock)
        m_clock->prepare();
    if (m_instrument)
        m_instrument->setSampleRate(internal);
    if (latencySamples() != latencyBefore)
        reportLatency();
    m_running.store(true, std::memory_order_release);
}

void InterfaceBase::setConversionRatio(uint32_t denominator, uint32_t numerator) {
    // A zero term names no rate.
    if (denominator == 0 || numerator == 0)
        return;
    if (m_ratioRequested && denominator == m_ratioDenominator && numerator == m_ratioNumerator)
        return;
    {
        std::lock_guard lock(m_engineMutex);
        m_ratioRequested = true;
        m_ratioNumerator = denominator == numerator ? 1 : numerator;
        m_ratioDenominator = denominator == numerator ? 1 : denominator;
        m_ratioPending = !m_started;
    }
    if (m_started)
        setHostSampleRate(m_hostRate);
}

uint32_t InterfaceBase::findSupportedRatio(uint32_t rate, uint32_t& numerator, uint32_t& denominator) {
    for (const auto& candidate : kRateCandidates) {
        const uint32_t derived = uint32_t(uint64_t(rate) * candidate[0] / candidate[1]);
        if (derived == 0)
            continue;
        if (!m_instrument || m_instrument->supportsSampleRate(derived)) {
            numerator = candidate[0];
            denominator = candidate[1];
            return derived;
        }
    }
    return 0;
}

bool InterfaceBase::isSampleRateSupported(uint32_t rate) {
    if (!m_instrument)
        return false;
    uint32_t numerator = 1;
    uint32_t denominator = 1;
    if (m_instrument->supportsSampleRate(rate) || findSupportedRatio(rate, numerator, denominator) != 0)
        return true;
    // 44.1 kHz and 48 kHz stand in for each other, tested directly only.
    const uint32_t partner = rate == kPartnerRateB ? kPartnerRateA : rate == kPartnerRateA ? kPartnerRateB : 0;
    if (partner == 0)
        return false;
    return m_instrument->supportsSampleRate(partner) || findSupportedRatio(partner, numerator, denominator) != 0;
}

int32_t InterfaceBase::latencySamples() {
    if (!m_instrument || m_internalRate == 0)
        return 0;
    float latency =
        float(std::round(double(m_instrument->latency()) * double(m_hostRate) / double(m_internalRate)));
    if (m_conversionActive && m_convertersConfigured)
        latency += float(m_inputConverter.latencySamples()) * (m_converterInputChannels != 0 ? 2.0f : 1.0f);
    return int32_t(latency);
}

void InterfaceBase::setUpConverters() {
    m_inputConverter.setup(float(m_hostRate), float(m_internalRate), m_inputChannelCount, kConverterQuality);
    m_outputConverter.setup(float(m_internalRate), float(m_hostRate), m_outputChannelCount, kConverterQuality);
    m_converterInputChannels = m_inputChannelCount;
    m_converterOutputChannels = m_outputChannelCount;
    m_convertersConfigured = true;
}

// ---- block configuration

bool InterfaceBase::busesDiffer(bool input, const std::vector<BusInfo>& cache) {
    const uint32_t total = input ? m_inputChannelCount : m_outputChannelCount;
    uint32_t channels = 0;
    size_t queried = 0;
    // Every bus brings at least one channel, so no more buses than channels are asked for.
    while (channels < total && queried < total) {
        BusInfo info;
        if (input)
            m_instrument->inputBusInfo(uint32_t(queried), info);
        else
            m_instrument->outputBusInfo(uint32_t(queried), info);
        if (queried >= cache.size() || !(info == cache[queried]))
            return true;
        ++queried;
        channels += channelsForLayoutCode(info.layoutCode);
    }
    return channels != total || queried != cache.size();
}

void InterfaceBase::refreshBuses(bool input, std::vector<BusInfo>& cache) {
    const uint32_t total = input ? m_inputChannelCount : m_outputChannelCount;
    cache.clear();
    uint32_t channels = 0;
    for (uint32_t bus = 0; channels < total && bus < total; ++bus) {
        BusInfo info;
        const bool reported = input ? m_instrument->inputBusInfo(bus, info) : m_instrument->outputBusInfo(bus, info);
        if (!reported)
            break;
        cache.push_back(info);
        channels += channelsForLayoutCode(info.layoutCode);
    }
}

bool InterfaceBase::configureBlocks(bool force) {
    if (!m_instrument)
        return false;
    const bool inputsDiffer = busesDiffer(true, m_inputBuses);
    if (inputsDiffer)
        refreshBuses(true, m_inputBuses);
    const bool outputsDiffer = busesDiffer(false, m_outputBuses);
    if (outputsDiffer)
        refreshBuses(false, m_outputBuses);
    if (!outputsDiffer && !inputsDiffer && !force)
        return false;

    createInputBlocks(m_ownInputs);
    createOutputBlocks(m_ownOutputs);
    if (m_instrumentInputs != nullptr)
        createInputBlocks(*m_instrumentInputs);
    if (m_instrumentOutputs != nullptr)
        createOutputBlocks(*m_instrumentOutputs);
    if (force) {
        if (busesDiffer(true, m_inputBuses))
            refreshBuses(true, m_inputBuses);
        if (busesDiffer(false, m_outputBuses))
            refreshBuses(false, m_outputBuses);
    }
    resizePortBuffers();
    prepareBlocks();
    if (m_conversionActive)
        setUpConverters();
    return true;
}

void InterfaceBase::createBlocks(bool input, AudioBlockSet& set) {
    set.clear();
    if (!m_instrument)
        return;
    const uint32_t total = input ? m_inputChannelCount : m_outputChannelCount;
    uint32_t channels = 0;
    for (uint32_t bus = 0; channels < total && bus < total; ++bus) {
        BusInfo info;
        if (input)
            m_instrument->inputBusInfo(bus, info);
        else
            m_instrument->outputBusInfo(bus, info);
        const uint32_t busChannels = channelsForLayoutCode(info.layoutCode);
        auto* block = new AudioBlock(busChannels, 0);
        block->setLayoutCode(info.layoutCode);
        set.append(block);
        channels += busChannels;
    }
}

void InterfaceBase::createInputBlocks(AudioBlockSet& set) { createBlocks(true, set); }

void InterfaceBase::createOutputBlocks(AudioBlockSet& set) { createBlocks(false, set); }

void InterfaceBase::resizeMasks(ChannelMasks& masks, uint32_t count) {
    if (count == masks.count)
        return;
    auto words = std::make_unique<std::atomic<uint32_t>[]>(count);
    for (uint32_t i = 0; i < count; ++i)
        words[i].store(i < masks.count ? masks.words[i].load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
    masks.words = std::move(words);
    masks.count = count;
}

void InterfaceBase::resizePortBuffers() {
    resizeMasks(m_inputMasks, uint32_t(m_ownInputs.size()));
    resizeMasks(m_outputMasks, uint32_t(m_ownOutputs.size()));
}

void InterfaceBase::prepareBlocks() {
    m_eventTimeScaling = false;
    if (m_conversionActive && m_instrumentInputs != nullptr && m_instrumentOutputs != nullptr) {
        m_hostInputs = &m_ownInputs;
        m_hostOutputs = &m_ownOutputs;
        // The instrument's blocks hold one second of internal audio, so that host blocks of
        // any size need no allocation while the engine runs.
        for (AudioBlockSet* set : {m_instrumentInputs, m_instrumentOutputs}) {
            for (AudioBlock* block : set->blocks()) {
                if (!block->ownsBuffers() || block->capacity() < m_internalRate) {
                    const uint32_t channels = block->channelCount();
                    const bool wasBound = !block->ownsBuffers();
                    if (wasBound)
                        block->detach();
                    block->allocate(channels, m_internalRate);
                    if (wasBound)
                        block->setLayoutCode(layoutCodeForChannels(channels));
                }
                block->setFrameCount(m_internalRate);
            }
            set->setCapacity(m_internalRate);
            set->setFrameCount(m_internalRate);
        }
        for (AudioBlock* block : m_instrumentInputs->blocks()) {
            block->setFrameCount(0);
            block->rewind();
        }
        m_instrumentInputs->setFrameCount(0);
        m_instrumentInputs->setAdvanced(false);
        if (m_instrumentOutputs->isAdvanced()) {
            for (AudioBlock* block : m_instrumentOutputs->blocks())
                block->rewind();
            m_instrumentOutputs->setAdvanced(false);
        }
        m_eventTimeScaling = true;
    } else {
        m_hostInputs = m_instrumentInputs;
        m_hostOutputs = m_instrumentOutputs;
        // The instrument's blocks will be bound to the host's buffers; buffers they still own
        // are freed here rather than by the first binding on the audio thread.
        for (AudioBlockSet* set : {m_instrumentInputs, m_instrumentOutputs}) {
            if (set == nullptr)
                continue;
            for (AudioBlock* block : set->blocks())
                if (block->ownsBuffers())
                    block->bindHost(nullptr, 0, set == m_instrumentInputs);
        }
    }
    applyInputChannelMasks();
    applyOutputChannelMasks();
}

// ---- channel enabling

uint32_t InterfaceBase::inputChannelMask(uint32_t block) const {
    return block < m_inputMasks.count ? m_inputMasks.words[block].load(std::memory_order_acquire) : 0;
}

uint32_t InterfaceBase::outputChannelMask(uint32_t block) const {
    return block < m_outputMasks.count ? m_outputMasks.words[block].load(std::memory_order_acquire) : 0;
}

void InterfaceBase::setChannelEnabled(ChannelMasks& masks, uint32_t block, int32_t channel, bool enabled) {
    if (block >= masks.count || channel >= int32_t(kMaskBits))
        return;
    std::atomic<uint32_t>& word = masks.words[block];
    const uint32_t before = word.load(std::memory_order_acquire);
    uint32_t after = before;
    if (channel >= 0) {
        const uint32_t bit = 1u << channel;
        after = enabled ? before & ~bit : before | bit;
    } else {
        after = enabled ? 0 : kAllChannelsOff;
    }
    if (after != before) {
        word.store(after, std::memory_order_release);
        masks.changes.fetch_add(1, std::memory_order_acq_rel);
    }
    if (m_started && m_instrument && masks.changes.load(std::memory_order_acquire) != 0)
        m_instrument->channelEnableChanged(word.load(std::memory_order_acquire), channel, enabled);
}

void InterfaceBase::setInputChannelEnabled(uint32_t block, int32_t channel, bool enabled) {
    setChannelEnabled(m_inputMasks, block, channel, enabled);
}

void InterfaceBase::setOutputChannelEnabled(uint32_t block, int32_t channel, bool enabled) {
    setChannelEnabled(m_outputMasks, block, channel, enabled);
}

void InterfaceBase::applyChannelMasks(ChannelMasks& masks, AudioBlockSet* instrumentSet, AudioBlockSet& ownSet) {
    masks.changes.exchange(0, std::memory_order_acq_rel);
    auto apply = [&masks](AudioBlockSet& set) {
        for (size_t i = 0; i < set.size(); ++i) {
            AudioBlock& block = set[i];
            const uint32_t channels = block.channelCount();
            const uint32_t absent = channels >= kMaskBits ? 0 : kAllChannelsOff << channels;
            const uint32_t mask = absent | (i < masks.count ? masks.words[i].load(std::memory_order_acquire) : 0);
            if (mask == kAllChannelsOff) {
                block.setAllSilent(true);
            } else {
                block.setAllSilent(false);
                block.setSilenceMask(mask);
            }
        }
    };
    if (instrumentSet != nullptr)
        apply(*instrumentSet);
    apply(ownSet);
}

void InterfaceBase::applyInputChannelMasks() { applyChannelMasks(m_inputMasks, m_instrumentInputs, m_ownInputs); }

void InterfaceBase::applyOutputChannelMasks() { applyChannelMasks(m_outputMasks, m_instrumentOutputs, m_ownOutputs); }

// ---- custom data

bool InterfaceBase::customDataSize(uint32_t kind, uint32_t& size, bool& writable) {
    switch (kind) {
    case kCustomNone:
        size = 0;
        break;
    case kCustomChallenge:
        size = kChallengeRecordSize;
        break;
    case kCustomValueText:
        size = kValueTextRecordSize;
        break;
    default:
        return false;
    }
    writable = false;
    return true;
}

bool InterfaceBase::getCustomData(uint32_t kind, void* request) {
    switch (kind) {
    case kCustomNone:
        return true;
    case kCustomValueText: {
        auto* record = static_cast<ValueTextRequest*>(request);
        if (record == nullptr || record->size == 0 || record->buffer == nullptr || !m_instrument)
            return false;
        std::string text;
        if (!m_instrument->valueToText(record->index, record->value, text))
            return false;
        std::strncpy(record->buffer, text.c_str(), size_t(record->size));
        return true;
    }
    case kCustomChallenge: {
        auto* record = static_cast<ChallengeRequest*>(request);
        if (record == nullptr || record->mode != 1 || record->challenge == nullptr || record->answer == nullptr)
            return false;
        answerChallenge(*record);
        return true;
    }
    default:
        return false;
    }
}

bool InterfaceBase::setCustomData(uint32_t kind, void* request, uint32_t flag) {
    auto* record = static_cast<ChallengeRequest*>(request);
    if (kind != kCustomChallenge || flag != 0 || record == nullptr || record->mode != 1 ||
        record->challenge == nullptr || record->answer == nullptr)
        return false;
    answerChallenge(*record);
    return true;
}

void InterfaceBase::answerChallenge(const ChallengeRequest& request) const {
    constexpr uint32_t kStep = 8;
    // Steps start no later than length - 8; a challenge shorter than one step has none.
    for (uint32_t start = 0; request.length >= kStep && start <= request.length - kStep; start += kStep) {
        for (uint32_t j = 0; j < kStep; ++j) {
            const uint8_t mixed = uint8_t((request.answer[start + j] ^ request.challenge[start + j]) + kChallengeKey[j]);
            request.answer[start + j] = uint8_t(rotateLeft(mixed, 1 + j % 7) ^ kChallengeSalt[j]);
        }
    }
}

} // namespace OVN::AB

#include "aax/InterfaceAAX.h"

#include "aax/HostParameterLink.h"
#include "engine/ab/IInstrument.h"
#include "engine/ab/SyncedClock.h"
#include "platform/RealtimeThreadMark.h"
#include "platform/Timing.h"
#include "sys/aax/AAX_IController.h"
#include "sys/aax/AAX_IMIDINode.h"
#include "sys/aax/AAX_IParameter.h"
#include "sys/aax/AAX_ITransport.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace OVN::AB {

namespace {

constexpr float kDefaultTempo = 120.0f;
constexpr int32_t kStateStreamMode = 3;
constexpr uint8_t kSystemStatus = 0xF0;

struct StemFormat {
    int32_t format;
    uint32_t channels;
    uint32_t layoutCode;
};
constexpr StemFormat kStemFormats[] = {
    {AAX_eStemFormat_Mono, 1, 1}, {AAX_eStemFormat_Stereo, 2, 2}, {AAX_eStemFormat_LCR, 3, 3},
    {AAX_eStemFormat_Quad, 4, 5}, {AAX_eStemFormat_5_0, 5, 6},    {AAX_eStemFormat_5_1, 6, 7},
    {AAX_eStemFormat_6_1, 7, 8},  {AAX_eStemFormat_7_1, 8, 9},
};

const StemFormat* findStemFormat(int32_t format) {
    for (const StemFormat& entry : kStemFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

uint32_t inputChannelsOf(const ChannelConfiguration& configuration) {
    return InterfaceAAX::channelsOfStemFormat(configuration.inputStemFormat) + (configuration.sideChainInput ? 1 : 0);
}

uint32_t outputChannelsOf(const ChannelConfiguration& configuration) {
    uint32_t channels = InterfaceAAX::channelsOfStemFormat(configuration.outputStemFormat);
    for (int32_t format : configuration.auxOutputStemFormats)
        channels += InterfaceAAX::channelsOfStemFormat(format);
    return channels;
}

// Ticks (960000 per quarter note) to whole quarters and 1/240000 fractions: divided by 4 to
// the nearest integer, halves upward; whole is floored so the fraction is never negative.
MusicalPosition positionOfTicks(int64_t ticks) {
    const int64_t q = (ticks >> 2) + ((ticks & 2) != 0 ? 1 : 0);
    const int64_t perQuarter = MusicalPosition::kTicksPerBeat;
    int64_t whole = q / perQuarter;
    if (q % perQuarter != 0 && q < 0)
        --whole;
    return MusicalPosition(int32_t(whole), uint32_t(q - whole * perQuarter));
}

uint32_t midiLengthOf(uint8_t status) {
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 3;
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        break;
    }
    if (status == 0xF2)
        return 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    return 1;
}

} // namespace

uint32_t InterfaceAAX::channelsOfStemFormat(int32_t format) {
    const StemFormat* entry = findStemFormat(format);
    return entry != nullptr ? entry->channels : 0;
}

uint32_t InterfaceAAX::layoutCodeOfStemFormat(int32_t format) {
    const StemFormat* entry = findStemFormat(format);
    return entry != nullptr ? entry->layoutCode : 0;
}

InterfaceAAX::InterfaceAAX(const ChannelConfiguration& configuration)
    : InterfaceBase(inputChannelsOf(configuration), outputChannelsOf(configuration)), m_configuration(configuration) {
    setClock(std::make_shared<SyncedClock>(this, kDefaultTempo));
}

InterfaceAAX::~InterfaceAAX() = default;

// ---- blocks

void InterfaceAAX::createBlocksFor(AudioBlockSet& set, int32_t mainFormat, bool sideChain, bool withAux) {
    set.clear();
    auto add = [&set](int32_t format) {
        auto* block = new AudioBlock(channelsOfStemFormat(format), 0);
        block->setLayoutCode(layoutCodeOfStemFormat(format));
        set.append(block);
    };
    add(mainFormat);
    if (sideChain)
        add(AAX_eStemFormat_Mono);
    if (withAux)
        for (int32_t format : m_configuration.auxOutputStemFormats)
            add(format);
}

void InterfaceAAX::createInputBlocks(AudioBlockSet& set) {
    createBlocksFor(set, m_configuration.inputStemFormat, m_configuration.sideChainInput != 0, false);
}

void InterfaceAAX::createOutputBlocks(AudioBlockSet& set) {
    createBlocksFor(set, m_configuration.outputStemFormat, false, true);
}

// ---- render procedure

void InterfaceAAX::renderAudio(void* const instancesBegin[], const void* instancesEnd) {
    // The whole call runs inside the host's real-time callback.
    OVN::GP::RealtimeThreadMark::Scope realtime;
    for (void* const* instance = instancesBegin; instance != instancesEnd; ++instance) {
        const auto* context = static_cast<const RenderContext*>(*instance);
        if (context == nullptr || context->engine == nullptr)
            continue;
        InterfaceAAX* engine = *context->engine;
        if (engine == nullptr)
            continue; // not initialised yet: the host's buffers stay as they are
        engine->renderInstance(*context);
    }
}

void InterfaceAAX::silenceOutputs(const RenderContext& context, uint32_t frames) const {
    if (context.outputs == nullptr)
        return;
    for (uint32_t channel = 0; channel < m_outputChannelCount; ++channel)
        if (context.outputs[channel] != nullptr)
            std::memset(context.outputs[channel], 0, size_t(frames) * sizeof(float));
}

void InterfaceAAX::renderInstance(const RenderContext& context) {
    const int32_t bypass = context.bypass != nullptr ? *context.bypass : 0;
    const int32_t length = context.bufferLength != nullptr ? *context.bufferLength : 0;
    const uint32_t frames = length > 0 ? uint32_t(length) : 0;

    if (!tryEnter()) {
        silenceOutputs(context, frames);
        return;
    }

    // A new host rate would prepare the units and converters, which takes the engine with a
    // blocking lock and allocates: the main thread does that, and the instance stays silent
    // until it has. The rate in force is read while the engine is held, since the main thread
    // changes it under the same mutex.
    if (context.sampleRate != nullptr) {
        const float hostRate = *context.sampleRate;
        if (hostRate != float(m_hostRate)) {
            m_pendingRate.store(hostRate > 0.0f ? uint32_t(hostRate) : 0, std::memory_order_release);
            silenceOutputs(context, frames);
            leave();
            return;
        }
        // The host went back to the rate in force: nothing is owed any more.
        if (m_pendingRate.load(std::memory_order_acquire) != 0)
            m_pendingRate.store(0, std::memory_order_release);
    }

    if (bypass != 0) {
        for (uint32_t channel = 0; channel < m_outputChannelCount; ++channel) {
            float* output = context.outputs != nullptr ? context.outputs[channel] : nullptr;
            if (output == nullptr)
                continue;
            const float* input = m_inputChannelCount > 0 && context.inputs != nullptr
                                     ? context.inputs[channel % m_inputChannelCount]
                                     : nullptr;
            // No inputs: nothing to pass through.
            if (input != nullptr)
                std::memmove(output, input, size_t(frames) * sizeof(float));
            else
                std::memset(output, 0, size_t(frames) * sizeof(float));
        }
    } else if (m_hostInputs != nullptr && m_hostOutputs != nullptr) {
        m_hostInputs->bindHost(context.inputs, context.inputs != nullptr ? m_inputChannelCount : 0, frames, true);
        m_hostOutputs->bindHost(context.outputs, context.outputs != nullptr ? m_outputChannelCount : 0, frames, false);
        collectHostEvents(frames, context.midiIn, m_configuration.midiOutput ? context.midiOut : nullptr);
        processBlock();
    } else {
        silenceOutputs(context, frames);
    }
    leave();
}

bool InterfaceAAX::applyPendingSampleRate() {
    const uint32_t rate = m_pendingRate.load(std::memory_order_acquire);
    if (rate == 0)
        return false;
    if (rate != m_hostRate)
        setHostSampleRate(rate);
    uint32_t expected = rate;
    m_pendingRate.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    return true;
}

void InterfaceAAX::collectHostEvents(uint32_t frames, AAX_IMIDINode* midiIn, AAX_IMIDINode* midiOut) {
    TransportInfo record;
    AAX_ITransport* transport = midiIn != nullptr ? midiIn->GetTransport() : nullptr;
    if (transport != nullptr)
        readHostTransport(record, *transport);
    else
        updateTransport(record);
    if (SyncedClock* synced = clock()) {
        synced->update(record, frames, false);
        synced->generateEvents(m_events, m_featureMask);
    }

    if (midiIn != nullptr && (m_featureMask & kFeatureMidiInput) != 0) {
        const AAX_CMidiStream* stream = midiIn->GetNodeBuffer();
        const uint32_t count = stream != nullptr && stream->mBuffer != nullptr ? stream->mBufferSize : 0;
        for (uint32_t i = 0; i < count; ++i) {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            uint8_t status = packet.mData[0];
            if (status >= kSystemStatus)
                continue;
            uint32_t time = packet.mTimestamp;
            if (m_eventTimeScaling)
                time = uint32_t(std::trunc(double(time) * m_internalToHostRatio));
            uint8_t data1 = packet.mData[1];
            uint8_t data2 = packet.mData[2];
            if (packet.mLength == 0)
                status = data1 = data2 = 0;
            else if (packet.mLength == 1)
                data1 = data2 = 0;
            else if (packet.mLength == 2)
                data2 = 0;
            try {
                m_events.insert(time, TimedEvent::midi(time, m_midiSourceTag, status, data1, data2));
            } catch (const std::bad_alloc&) {
                // The pool could not grow: the message is lost, the block goes on.
            }
        }
    }

    m_midiOut = midiOut;
    takeQueuedEvents();
}

void InterfaceAAX::readHostTransport(TransportInfo& record, const AAX_ITransport& transport) {
    double tempo = record.tempo;
    if (transport.GetCurrentTempo(&tempo) == AAX_SUCCESS)
        record.tempo = float(tempo);
    int32_t numerator = int32_t(record.numerator);
    int32_t denominator = int32_t(record.denominator);
    if (transport.GetCurrentMeter(&numerator, &denominator) == AAX_SUCCESS) {
        record.numerator = uint32_t(numerator);
        record.denominator = uint32_t(denominator);
    }
    record.flags = TransportInfo::kTempoAndSignatureValid;
    int64_t ticks = 0;
    if (transport.GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
        record.position = positionOfTicks(ticks);
    bool playing = false;
    if (transport.IsTransportPlaying(&playing) == AAX_SUCCESS && playing)
        record.flags |= TransportInfo::kPlaying;
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    if (transport.GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) == AAX_SUCCESS) {
        record.cycleStart = positionOfTicks(loopStart);
        record.cycleEnd = positionOfTicks(loopEnd);
        if (looping)
            record.flags |= TransportInfo::kCycleActive;
    }
    record.flags |= TransportInfo::kCycleValid;
}

void InterfaceAAX::updateTransport(TransportInfo& record) {
    HostParameterLink* link = parameters();
    AAX_IController* controller = link != nullptr ? link->hostController() : nullptr;
    AAX_ITransport* transport = controller != nullptr ? controller->GetTransport() : nullptr;
    if (transport != nullptr)
        readHostTransport(record, *transport);
}

void InterfaceAAX::handleMidiMessage(const TimedEvent& event) {
    if (!m_configuration.midiOutput || m_midiOut == nullptr)
        return;
    const uint32_t word = event.midiMessage();
    AAX_CMidiPacket packet;
    packet.mTimestamp = event.frame;
    packet.mData[0] = uint8_t(word >> 16);
    packet.mLength = midiLengthOf(packet.mData[0]);
    if (packet.mLength >= 2)
        packet.mData[1] = uint8_t((word >> 8) & 0x7F);
    if (packet.mLength >= 3)
        packet.mData[2] = uint8_t(word & 0x7F);
    packet.mIsImmediate = 0;
    m_midiOut->PostMIDIPacket(&packet);
}

// ---- parameter traffic

void InterfaceAAX::touchParameter(uint32_t index, int32_t) {
    HostParameterLink* link = parameters();
    if (AAX_IParameter* parameter = link != nullptr ? link->slotParameter(index) : nullptr)
        parameter->Touch();
}

void InterfaceAAX::releaseParameter(uint32_t index, int32_t) {
    HostParameterLink* link = parameters();
    if (AAX_IParameter* parameter = link != nullptr ? link->slotParameter(index) : nullptr)
        parameter->Release();
}

void InterfaceAAX::reportParameterValue(uint32_t index, float value) {
    if (HostParameterLink* link = parameters())
        link->reportSlotValue(index, value);
}

void InterfaceAAX::updateParameterValue(uint32_t index, float value) {
    if (HostParameterLink* link = parameters())
        link->updateSlotFromEngine(index, value);
}

int32_t InterfaceAAX::parameterHighlight(uint32_t index) {
    HostParameterLink* link = parameters();
    if (link == nullptr || link->slotParameter(index) == nullptr)
        return 0;
    switch (link->slotHighlightColour(index)) {
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

void InterfaceAAX::reportAllParameters() {
    HostParameterLink* link = parameters();
    IInstrument* engineInstrument = instrument();
    if (link == nullptr || engineInstrument == nullptr)
        return;
    for (uint32_t slot = 0; slot < kHostSlotCount; ++slot)
        link->reportSlotValue(slot, float(engineInstrument->getParameterValue(slot)));
}

void InterfaceAAX::parametersChanged() {
    HostParameterLink* link = parameters();
    IInstrument* engineInstrument = instrument();
    if (link == nullptr || engineInstrument == nullptr)
        return;
    std::string name;
    for (uint32_t slot = 0; slot < kHostSlotCount; ++slot) {
        AAX_IParameter* parameter = link->slotParameter(slot);
        if (parameter == nullptr)
            continue;
        name.clear();
        engineInstrument->parameterName(slot, kParameterNameLength, name);
        parameter->SetName(AAX_CString(name));
    }
}

void InterfaceAAX::reportLatency() {
    HostParameterLink* link = parameters();
    AAX_IController* controller = link != nullptr ? link->hostController() : nullptr;
    if (controller == nullptr) {
        m_latencyPending.store(true, std::memory_order_release);
        return;
    }
    controller->SetSignalLatency(latencySamples());
    m_latencyPending.store(false, std::memory_order_release);
}

void InterfaceAAX::queueParameterChange(uint32_t index, float value) { postAutomationEvent(index, value); }

// ---- state chunk

int32_t InterfaceAAX::prepareStateChunk() {
    IInstrument* engineInstrument = instrument();
    if (engineInstrument == nullptr)
        return 0;
    const int64_t now = GP::performanceCounter();
    const bool reuse =
        m_chunkCopyTime != 0 && now - m_chunkCopyTime <= kChunkReuseSeconds * GP::performanceFrequency();
    if (!reuse) {
        GP::MemoryStorage& storage = m_stateStream.memory();
        storage.close();
        storage.openGrowing(kStateStreamMode, kStateStreamCapacity, 1.0f);
        engineInstrument->getStateChunk(m_stateStream);
    }
    m_chunkCopyTime = 0;
    if (m_stateStream.storage() == nullptr)
        return -1;
    return int32_t(m_stateStream.memory().position());
}

bool InterfaceAAX::applyStateChunk(const void* bytes, uint64_t size) {
    IInstrument* engineInstrument = instrument();
    if (engineInstrument == nullptr || bytes == nullptr)
        return false;
    GP::MemoryStream stream;
    // The storage only reads the caller's bytes.
    stream.memory().openBuffer(kStateStreamMode, const_cast<void*>(bytes), size);
    discardQueuedEvents();
    return engineInstrument->setStateChunk(stream);
}

} // namespace OVN::AB

#pragma once
// A small host binding and a fake instrument for the interface tests. The host's render
// procedure does what a real binding does per block (rate check, enter, bypass or bind, events,
// processBlock, leave); the fake instrument passes its input through at its own rate and splits
// the block at event times. The host drives the real instrument engine just as well
// (attachInstrumentOf). Neither allocates on the audio thread.

#include "engine/ab/IInstrument.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/SyncedClock.h"
#include "engine/ab/TransportInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace EngineTest {

using namespace OVN::AB;

// One piece of a block between two event times, in the instrument's frames.
struct Span {
    uint32_t start;
    uint32_t length;
};

struct HandledEvent {
    uint32_t frame;
    TimedEvent event;
};

class FakeInstrument : public IInstrument {
public:
    static constexpr size_t kMaxRecords = 512;

    explicit FakeInstrument(InterfaceBase* owner, uint32_t hostParameters = 512) : IInstrument(owner, hostParameters) {}

    // Runs rates from 88.2 kHz to just below 176.4 kHz directly and otherwise asks for the
    // power-of-two ratio that brings the host's rate into that range.
    bool followRateFamily = false;
    // Null: every rate.
    std::function<bool(uint32_t)> supports;
    uint32_t latencyFrames = 0;
    bool initializeResult = true;
    std::vector<uint32_t> inputLayouts;  // empty: the base's default buses
    std::vector<uint32_t> outputLayouts;

    uint32_t sampleRate = 0;
    int setSampleRateCalls = 0;
    int audioStartedCalls = 0;
    int shutdownCalls = 0;
    struct EnableCall {
        uint32_t mask;
        int32_t channel;
        bool enabled;
    };
    std::vector<EnableCall> enableCalls;

    // Audio-thread records, fixed size.
    std::array<Span, kMaxRecords> spans{};
    size_t spanCount = 0;
    std::array<HandledEvent, kMaxRecords> handled{};
    size_t handledCount = 0;
    uint32_t lastFrames = 0;
    int processCalls = 0;

    void clearRecords() {
        spanCount = 0;
        handledCount = 0;
    }

    bool initialize() override { return initializeResult; }
    void shutdown() override {
        ++shutdownCalls;
        IInstrument::shutdown();
    }
    void audioStarted() override { ++audioStartedCalls; }
    void channelEnableChanged(uint32_t mask, int32_t channel, bool enabled) override {
        enableCalls.push_back({mask, channel, enabled});
    }
    void reset() override {}
    bool supportsSampleRate(uint32_t rate) override { return !supports || supports(rate); }
    uint32_t latency() override { return latencyFrames; }

    void setSampleRate(uint32_t rate) override {
        ++setSampleRateCalls;
        sampleRate = rate;
        if (!followRateFamily || (rate >= 88200 && rate <= 176399) || m_interface == nullptr)
            return;
        // Up by a power of two towards 88.2 kHz from the host's rate, or down by one.
        uint32_t up = uint32_t(std::exp2(std::round(std::log2(88200.0 / double(m_interface->hostSampleRate())))));
        uint32_t down = 1;
        for (double x = std::exp2(std::round(std::log2(88200.0 / double(m_interface->hostSampleRate())))); x < 1.0;
             x *= 2.0)
            down *= 2;
        if (down > 1)
            up = 1;
        m_interface->setConversionRatio(down, up);
    }

    bool inputBusInfo(uint32_t bus, BusInfo& info) override {
        if (inputLayouts.empty())
            return IInstrument::inputBusInfo(bus, info);
        info.layoutCode = bus < inputLayouts.size() ? inputLayouts[bus] : 1;
        return bus < inputLayouts.size();
    }
    bool outputBusInfo(uint32_t bus, BusInfo& info) override {
        if (outputLayouts.empty())
            return IInstrument::outputBusInfo(bus, info);
        info.layoutCode = bus < outputLayouts.size() ? outputLayouts[bus] : 1;
        return bus < outputLayouts.size();
    }

    void process(uint32_t frames) override {
        ++processCalls;
        lastFrames = frames;
        InterfaceBase& owner = *m_interface;
        EventNode*& cursor = owner.eventCursor();
        uint32_t position = 0;
        while (position < frames) {
            TimedEvent event;
            int64_t next = -1;
            while (owner.events().nextEventAt(cursor, position, event, next))
                if (handledCount < kMaxRecords)
                    handled[handledCount++] = {position, event};
            const uint32_t end = next > int64_t(position) && next < int64_t(frames) ? uint32_t(next) : frames;
            if (spanCount < kMaxRecords)
                spans[spanCount++] = {position, end - position};
            passThrough(position, end - position);
            position = end;
        }
    }

private:
    void passThrough(uint32_t start, uint32_t count) {
        for (size_t b = 0; b < m_outputs.size(); ++b) {
            AudioBlock& out = m_outputs[b];
            const AudioBlock* in = b < m_inputs.size() ? &m_inputs[b] : nullptr;
            for (uint32_t c = 0; c < out.channelCount(); ++c) {
                float* target = out.channel(c);
                if (target == nullptr || out.isChannelSilent(c))
                    continue;
                const float* source = in != nullptr && !in->isChannelSilent(c) ? in->channel(c) : nullptr;
                if (source != nullptr)
                    std::memcpy(target + start, source + start, count * sizeof(float));
                else
                    std::memset(target + start, 0, count * sizeof(float));
            }
        }
    }
};

class TestHost : public InterfaceBase {
public:
    static constexpr size_t kMaxMidi = 64;

    TestHost(uint32_t inputs, uint32_t outputs) : InterfaceBase(inputs, outputs) {
        setClock(std::make_shared<SyncedClock>(this, 120.0f));
    }

    // Attaches a new fake instrument and returns it.
    FakeInstrument& attachFake() {
        auto fake = std::make_unique<FakeInstrument>(this);
        FakeInstrument& result = *fake;
        attachInstrument(std::move(fake));
        return result;
    }
    FakeInstrument& fake() { return static_cast<FakeInstrument&>(*instrument()); }
    // Attaches a new instrument of class T (constructed with this host) and returns it.
    template <class T>
    T& attachInstrumentOf() {
        auto owned = std::make_unique<T>(static_cast<InterfaceBase*>(this));
        T& result = *owned;
        attachInstrument(std::move(owned));
        return result;
    }

    bool bypass = false;
    TransportInfo transport; // what the host reports for the next blocks
    int latencyReports = 0;
    int reportAllCalls = 0;
    int parametersChangedCalls = 0;
    int touches = 0, releases = 0;
    std::vector<std::pair<uint32_t, float>> reportedValues;

    // Host MIDI for the next block, in host frames.
    struct HostMidi {
        uint32_t frame;
        uint8_t status, data1, data2;
    };
    std::array<HostMidi, kMaxMidi> midi{};
    size_t midiCount = 0;
    void addMidi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        midi[midiCount++] = {frame, status, data1, data2};
    }

    // Another thread's parameter change: a pool node pushed onto the incoming stack.
    void queueParameterChange(uint32_t index, float value, uint32_t frame = 0) {
        if (!(featureMask() & kFeatureParameterEvents))
            return;
        auto* node = new (eventPool().allocate()) EventNode;
        node->event = TimedEvent::parameterChange(frame, index, value);
        eventStack().push(node);
    }

    // The render procedure of one host block.
    void render(float* const* inputs, float* const* outputs, uint32_t frames, uint32_t rate) {
        if (rate != hostSampleRate())
            setHostSampleRate(rate);
        if (!tryEnter()) {
            for (uint32_t c = 0; c < outputChannelCount(); ++c)
                std::memset(outputs[c], 0, frames * sizeof(float));
            return;
        }
        if (bypass) {
            for (uint32_t c = 0; c < outputChannelCount(); ++c) {
                if (inputChannelCount() > 0)
                    std::memcpy(outputs[c], inputs[c % inputChannelCount()], frames * sizeof(float));
                else
                    std::memset(outputs[c], 0, frames * sizeof(float));
            }
            leave();
            return;
        }
        if (hostInputSet() != nullptr)
            hostInputSet()->bindHost(inputs, inputChannelCount(), frames, true);
        if (hostOutputSet() != nullptr)
            hostOutputSet()->bindHost(outputs, outputChannelCount(), frames, false);
        collectHostEvents(frames);
        processBlock();
        leave();
    }

    void collectHostEvents(uint32_t frames) {
        TransportInfo record = transport;
        clock()->update(record, frames, false);
        clock()->generateEvents(events(), featureMask());
        if (featureMask() & kFeatureMidiInput) {
            for (size_t i = 0; i < midiCount; ++i) {
                if (midi[i].status >= 0xF0)
                    continue;
                uint32_t frame = midi[i].frame;
                if (isEventTimeScaling())
                    frame = uint32_t(std::trunc(double(frame) * internalToHostRatio()));
                events().insert(frame, TimedEvent::midi(frame, midiSourceTag(), midi[i].status, midi[i].data1, midi[i].data2));
            }
        }
        midiCount = 0;
        takeQueuedEvents();
    }

    void handleMidiMessage(const TimedEvent&) override {}
    void touchParameter(uint32_t, int32_t) override { ++touches; }
    void reportParameterValue(uint32_t index, float value) override { reportedValues.emplace_back(index, value); }
    void releaseParameter(uint32_t, int32_t) override { ++releases; }
    void updateParameterValue(uint32_t, float) override {}
    void reportAllParameters() override { ++reportAllCalls; }
    void parametersChanged() override { ++parametersChangedCalls; }
    void reportLatency() override { ++latencyReports; }
    void updateTransport(TransportInfo& record) override { record = transport; }
};

// Planar host buffers with a pointer array, as a host hands them over.
struct HostBuffers {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    HostBuffers(uint32_t count, uint32_t frames) : channels(count, std::vector<float>(frames, 0.0f)) {
        for (auto& channel : channels)
            pointers.push_back(channel.data());
    }
    float* const* data() { return pointers.data(); }
};

} // namespace EngineTest

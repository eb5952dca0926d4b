#pragma once
// A small modulatable core for the framework's tests, its rack effect (the core behind the
// adapter) and a rack unit that owns it. The core: out = in * gain + offset with
// gain = 2 * parameter 0 (kept by parameter 0's change callback, as real cores keep their
// coefficients) and offset = parameter 1; parameter 2 only counts its callbacks. It records what the framework hands it, into preallocated memory.

#include "cores/framework/ModulatableDSPCore.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/comp/SignalRecord.h"
#include "engine/dsp/IDSPCoreToEffectBaseAdapter.h"
#include "engine/parameters/EffectValueChangeAdaptorIdx.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/Parameter.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vt_test {

class GainCore : public ovn::sonbrix::dsp::ModulatableDSPCore<2, 2, 3> {
public:
    static constexpr int32_t kGain = 0;
    static constexpr int32_t kOffset = 1;
    static constexpr int32_t kSpare = 2;
    static constexpr int32_t kLatency = 7;
    static constexpr size_t kTraceFrames = 1 << 16;

    explicit GainCore(TargetSampleRate k = kTarget88200, bool wantsTempo = false, bool wantsSongPosition = false)
        : ModulatableDSPCore(0, k), m_wantsTempo(wantsTempo), m_wantsSongPosition(wantsSongPosition)
    {
        trace.reserve(kTraceFrames);
        for (int32_t i = 0; i < kParameterCount; ++i) {
            setChangeCallback(i, [this, i] {
                ++callbacks[static_cast<size_t>(i)];
                if (callbackOrder.size() < callbackOrder.capacity())
                    callbackOrder.push_back(i);
                if (i == kGain)
                    m_gain = 2.0f * m_values[kGain];
            });
        }
        callbackOrder.reserve(256);
    }

    void initCore() override
    {
        m_defaultValues = {0.5f, 0.0f, 0.25f};
        ++initCoreCalls;
    }
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override
    {
        preparedRate = internalRate;
        preparedFactor = factor;
        preparedBlock = internalBlock;
        return prepareResult;
    }
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override
    {
        lastInputs = inputs;
        lastOutputs = outputs;
        ++processCalls;
        if (frames > maxCoreFrames)
            maxCoreFrames = frames;
        for (int32_t i = 0; i < frames; ++i) {
            advanceSmoothing();
            if (trace.size() < trace.capacity())
                trace.push_back(m_values[kGain]);
            const float offset = m_values[kOffset];
            for (int c = 0; c < 2; ++c)
                outputs[c][i] = inputs[c][i] * m_gain + offset;
        }
    }
    int32_t latencySamples() const override { return kLatency; }

    bool usesTempo() const override { return m_wantsTempo; }
    void setTempo(double bpm) override { tempo = bpm; }
    bool usesSongPosition() const override { return m_wantsSongPosition; }
    void setSongPosition(double position, bool playing) override
    {
        songPosition = position;
        transportPlaying = playing;
    }

    void clearRecords()
    {
        callbacks = {};
        callbackOrder.clear();
        trace.clear();
    }
    using ModulatableDSPCore::applySmoothedParameters;

    std::array<int, 3> callbacks{};
    std::vector<int32_t> callbackOrder;
    // Parameter 0 as processCore saw it, one entry per internal sample.
    std::vector<float> trace;
    const float* const* lastInputs = nullptr;
    float* const* lastOutputs = nullptr;
    int processCalls = 0;
    int32_t maxCoreFrames = 0;
    int initCoreCalls = 0;
    float preparedRate = 0.0f;
    float preparedFactor = 0.0f;
    int32_t preparedBlock = 0;
    bool prepareResult = true;
    double tempo = 0.0;
    double songPosition = 0.0;
    bool transportPlaying = false;

private:
    float m_gain = 0.0f;
    bool m_wantsTempo;
    bool m_wantsSongPosition;
};

// The rack effect: the adapter around the core plus the indexed setter the value adaptors use.
// K chooses the core's internal target rate.
template <ovn::sonbrix::dsp::ModulatableDSPCoreBase::TargetSampleRate K>
class GainEffectAt : public OVN::DSP::IDSPCoreToEffectBaseAdapter<GainCore> {
public:
    GainEffectAt() : IDSPCoreToEffectBaseAdapter(std::in_place, K) {}
    void setParameter(int index, float value) { core().setParameter(index, value); }
};
using GainEffect = GainEffectAt<ovn::sonbrix::dsp::ModulatableDSPCoreBase::kTarget88200>;
// At a rack rate of 88.2 kHz this core runs at twice the rack rate, between two converters.
using OversampledGainEffect = GainEffectAt<ovn::sonbrix::dsp::ModulatableDSPCoreBase::kTarget176400>;

// The unit's binding: "Pwr", then "G" and "O" on core parameters 0 and 1 through indexed
// value adaptors; the adapter's own functions process the unit's pair in place.
template <class E>
class GainBinding : public OVN::VLTR::COMP::ComponentAudio<E> {
public:
    using IndexAdaptor = OVN::VLTR::COMP::EffectValueChangeAdaptorIdx<E, OVN::VLTR::COMP::IdentityValueConverter>;

    void createParameters() override
    {
        OVN::VLTR::COMP::ComponentAudioBase::createParameters();
        gain = this->addFloatParameter(new IndexAdaptor(&E::setParameter, GainCore::kGain), "Gain", "G", nullptr,
                                       true, true);
        offset = this->addFloatParameter(new IndexAdaptor(&E::setParameter, GainCore::kOffset), "Offset", "O",
                                         nullptr, true, true);
    }
    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }

    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        E::processInPlace(*static_cast<E*>(effect), frames, record.buffers.data());
    }
    static void control(void* effect) { E::controlInPlace(*static_cast<E*>(effect)); }

    OVN::VLTR::COMP::Parameter<float>* gain = nullptr;
    OVN::VLTR::COMP::Parameter<float>* offset = nullptr;
};

template <class E>
class GainUnit : public OVN::VLTR::COMP::Component {
public:
    int32_t typeId() const override { return 990000; }
    OVN::VLTR::COMP::ComponentAudioBase* createAudio() override { return new GainBinding<E>; }

    GainBinding<E>& binding() { return *static_cast<GainBinding<E>*>(audio()); }
    E& effect() { return binding().dsp(); }
    GainCore& core() { return effect().core(); }
};

} // namespace vt_test

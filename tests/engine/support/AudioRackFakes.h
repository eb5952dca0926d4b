#pragma once
// A small bench around the audio rack: a root database with an instrument that runs, a
// document rack, rack units whose process function scales the buses (and can log its calls,
// throw, or offer a background step), services that count what the rack asks of them, and
// host blocks to render into.

#include "support/ComponentFakes.h"

#include "engine/audio/BackgroundService.h"
#include "engine/audio/Rack.h"
#include "engine/audio/RackServices.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/database/DatabaseServices.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vt_test {

namespace AUDIO = OVN::VLTR::AUDIO;

// The calls of the units' functions in order: frame counts of process calls, -1 for control
// steps. Preallocated, so that logging allocates nothing.
struct CallLog {
    std::array<int32_t, 512> entries{};
    std::atomic<int> size{0};

    void add(int32_t value)
    {
        const int at = size.fetch_add(1);
        if (at < static_cast<int>(entries.size()))
            entries[static_cast<size_t>(at)] = value;
    }
    std::vector<int32_t> take()
    {
        std::vector<int32_t> result(entries.begin(), entries.begin() + std::min<int>(size.load(), 512));
        size.store(0);
        return result;
    }
};

class RackEffect : public TestEffect {
public:
    std::atomic<float> scale{1.0f};
    std::atomic<bool> throwInProcess{false};
    std::atomic<bool> throwInControl{false};
    CallLog* log = nullptr;
    // Called inside the process function when set (before it is set the unit must not run).
    std::function<void()> duringProcess;
};

class RackBinding : public OVN::VLTR::COMP::ComponentAudio<RackEffect>, public AUDIO::BackgroundService {
public:
    using GainAdaptor = OVN::VLTR::COMP::EffectValueChangeAdaptorDouble<RackEffect, OVN::VLTR::COMP::IdentityValueConverter>;

    // "Pwr" (units with an on/off switch) and a float "G"; a modulation source on request.
    void createParameters() override
    {
        ComponentAudioBase::createParameters();
        gain = addFloatParameter(new GainAdaptor(&FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f), "Gain", "G",
                                 nullptr, true, true);
    }
    void registerModulationSources() override
    {
        if (withSource)
            addModulationSource(&source, "LFO Out", "LFO");
    }
    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }
    // Units with a background step schedule it when they enter a built list.
    void registerBackgroundWork() override
    {
        if (rack != nullptr && step)
            rack->scheduleBackgroundService(this);
    }
    // Counts the times the unit is told that a process list with it was built.
    void linkRackUnits() override { links.fetch_add(1); }
    bool runBackgroundStep() override
    {
        steps.fetch_add(1);
        return step ? step() : false;
    }

    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        auto* e = static_cast<RackEffect*>(effect);
        if (e->log != nullptr)
            e->log->add(frames);
        if (e->duringProcess)
            e->duringProcess();
        if (e->throwInProcess.load())
            throw std::runtime_error("unit failed");
        const float scale = e->scale.load();
        for (float* channel : record.buffers)
            if (channel != nullptr)
                for (int32_t i = 0; i < frames; ++i)
                    channel[i] *= scale;
        e->processedFrames.fetch_add(frames, std::memory_order_relaxed);
    }
    static void control(void* effect)
    {
        auto* e = static_cast<RackEffect*>(effect);
        if (e->log != nullptr)
            e->log->add(-1);
        if (e->throwInControl.load())
            throw std::runtime_error("control step failed");
        e->controlSteps.fetch_add(1);
    }

    OVN::VLTR::COMP::Parameter<float>* gain = nullptr;
    OVN::VLTR::COMP::ModulationSource source;
    bool withSource = false;
    AUDIO::Rack* rack = nullptr;
    std::function<bool()> step;
    std::atomic<int> steps{0};
    std::atomic<int> links{0};
};

class RackUnit : public TestUnit {
public:
    explicit RackUnit(int32_t type = 1000) : TestUnit(type) {}
    OVN::VLTR::COMP::ComponentAudioBase* createAudio() override
    {
        auto* binding = new RackBinding;
        binding->withSource = withSource;
        return binding;
    }
    RackBinding& rackBinding() { return *static_cast<RackBinding*>(audio()); }
    RackEffect& rackEffect() { return rackBinding().dsp(); }
    int stops = 0;
    void stopAudio() override
    {
        ++stops;
        TestUnit::stopAudio();
    }
};

// A container unit (the global-effects container when its type id is 99000).
class RackContainer : public RackUnit, public DB::ComponentContainer {
public:
    explicit RackContainer(int32_t type) : RackUnit(type) {}
    bool isUnitContainer() const override { return true; }
};

class RunningInstrument : public DB::DatabaseInstrument {
public:
    bool isInitialized() const override { return true; }
    bool isEngineRunning() const override { return true; }
    void suspendEngine() override {}
    float cpuUsage() const override { return 0.0f; }
    uint32_t hostSampleRate() const override { return 88200; }
};

class CountingServices : public AUDIO::RackServices {
public:
    void publishMetronomeTransport() override { transports.fetch_add(1); }
    void updateModulation() override { modulationUpdates.fetch_add(1); }
    int32_t globalEffectsChangeCount() override { return globalChanges; }
    void resetGlobalEffectsChangeCount() override { globalChanges = 0; }
    bool tapeDeckLoadPending() override { return tapeLoadPending.exchange(false); }
    void loadTapeDeck(int32_t deck) override { tapeLoads.fetch_add(deck); }

    std::atomic<int> transports{0};
    std::atomic<int> modulationUpdates{0};
    int32_t globalChanges = 0;
    std::atomic<bool> tapeLoadPending{false};
    std::atomic<int> tapeLoads{0};
};

// Host channel memory of one block and span records over it.
struct HostBlock {
    HostBlock(int32_t inputs, int32_t outputs, int32_t frames, float value = 0.25f)
        : in(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(frames), value)),
          out(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(frames), 7.0f))
    {
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        for (auto& channel : out)
            outPointers.push_back(channel.data());
    }
    OVN::VLTR::COMP::AudioSystemData span(int32_t offset, int32_t length)
    {
        OVN::VLTR::COMP::AudioSystemData s;
        s.inputs = inPointers.empty() ? nullptr : inPointers.data();
        s.inputCount = static_cast<int32_t>(inPointers.size());
        s.outputs = outPointers.data();
        s.outputCount = static_cast<int32_t>(outPointers.size());
        s.spanOffset = offset;
        s.spanLength = length;
        return s;
    }

    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
};

// Root database, document rack and audio rack, prepared at the rate and block size given.
class RackBench {
public:
    explicit RackBench(float rate = 88200.0f, int32_t block = 128)
    {
        FakeRoot::installLookup();
        root.setRate(rate, block);
        root.adopt(&root.sound);
        root.adopt(&documentRack);
        root.setInstrument(&instrument);
        rack = std::make_unique<AUDIO::Rack>(&documentRack);
        rack->setHost(&root);
        rack->setServices(&services);
        rack->prepare(rate, block);
        setPower(DB::SoundDatabase::kPowerProcessing);
    }
    ~RackBench()
    {
        rack.reset();
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            RackUnit* unit = it->get();
            if (auto* parent = unit->parentContainer(); parent != nullptr && parent->contains(unit))
                parent->remove(unit, false);
        }
        FakeRoot::removeLookup();
    }

    // A unit switched on at the end of the list (of the rack, or of a container).
    template <class T = RackUnit>
    T& add(int32_t type = 1000, DB::ComponentContainer* into = nullptr, bool withSource = false)
    {
        auto unit = std::make_unique<T>(type);
        unit->withSource = withSource;
        root.adopt(unit.get());
        unit->attachToRack(&documentRack);
        unit->configure();
        unit->rackBinding().rack = rack.get();
        unit->rackEffect().log = &log;
        (into != nullptr ? into : static_cast<DB::ComponentContainer*>(&documentRack))->append(unit.get(), true);
        unit->switchOn(false);
        T& result = *unit;
        units.push_back(std::move(unit));
        return result;
    }
    void remove(RackUnit& unit) { unit.parentContainer()->remove(&unit, false); }
    void setPower(int32_t state) { root.sound.setEnginePowerState(state); }

    FakeRoot root;
    DB::Rack documentRack;
    RunningInstrument instrument;
    CountingServices services;
    CallLog log;
    std::vector<std::unique_ptr<RackUnit>> units;
    std::unique_ptr<AUDIO::Rack> rack;
};

} // namespace vt_test

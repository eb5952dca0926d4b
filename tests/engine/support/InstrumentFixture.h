#pragma once
// The real instrument engine behind the test host: a root-database factory whose real-time
// control database receives the instrument's events, application services with a fake preset
// browser, an instrument that records the spans it hands to the audio rack (and can fail one),
// and rack units that record the rack's internal blocks or count their suspensions.

#include "support/ComponentFakes.h"
#include "support/EngineTestHost.h"

#include "engine/audio/Rack.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"
#include "engine/database/SoundDatabase.h"
#include "engine/instrument/BrowserManager.h"
#include "engine/instrument/InstrumentEvent.h"
#include "engine/instrument/VellatoneInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace instrument_test {

namespace AUDIO = OVN::VLTR::AUDIO;
namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;

// Receives the instrument's events in place of the control databases. Fixed storage: it is
// called on the audio thread.
class ReceivingControl : public vt_test::FakeControl, public AUDIO::EventReceiver {
public:
    static constexpr size_t kMax = 1024;
    void applyEvent(const AUDIO::Event& event) override
    {
        if (count < kMax)
            seen[count] = event;
        ++count;
    }
    std::array<AUDIO::Event, kMax> seen{};
    size_t count = 0;
};

class ReceivingFactory : public DB::DatabaseFactory {
public:
    std::unique_ptr<DB::RealTimeControlDatabase> newRealTimeControlDatabase() override
    {
        auto control = std::make_unique<ReceivingControl>();
        last = control.get();
        return control;
    }
    ReceivingControl* last = nullptr;
};

class FakeController : public AUDIO::BrowserController {
public:
    void activateProgram(int32_t number) override
    {
        ++programCalls;
        lastProgram = number;
    }
    void selectBank(int32_t index) override
    {
        ++bankCalls;
        lastBank = index;
    }
    int programCalls = 0, bankCalls = 0;
    int32_t lastProgram = -1, lastBank = -1;
};

class FakeManager : public AUDIO::BrowserManager {
public:
    explicit FakeManager(int* destroyed) : m_destroyed(destroyed) {}
    ~FakeManager() override { ++*m_destroyed; }
    void attachInstrument(AUDIO::VellatoneInstrument* attached) override { instrument = attached; }
    void prepareDestroy() override { ++prepareDestroyCalls; }
    AUDIO::BrowserController* browserController() override { return &controller; }

    AUDIO::VellatoneInstrument* instrument = nullptr;
    int prepareDestroyCalls = 0;
    FakeController controller;

private:
    int* m_destroyed;
};

class FakeServices : public AUDIO::InstrumentServices {
public:
    std::string rackPresetsFolder() override { return "/presets/rack \xc3\xa4"; }
    std::string componentPresetsFolder() override { return "/presets/components"; }
    bool isTestAutomationOn() override { return testAutomation; }
    std::unique_ptr<AUDIO::BrowserManager> newBrowserManager(const std::string& rack,
                                                             const std::string& components) override
    {
        folders = rack + "|" + components;
        auto manager = std::make_unique<FakeManager>(&managersDestroyed);
        last = manager.get();
        return manager;
    }
    bool testAutomation = false;
    std::string folders;
    FakeManager* last = nullptr;
    int managersDestroyed = 0;
};

// Records every span handed to the rack; the span numbered throwAt (counted from the last
// clear) fails.
class RecordingInstrument : public AUDIO::VellatoneInstrument {
public:
    using VellatoneInstrument::VellatoneInstrument;

    struct SpanRecord {
        int32_t offset, length, framesNotProcessed, inputCount, outputCount;
    };
    static constexpr size_t kMax = 512;

    void process(uint32_t frames) override
    {
        lastFrames = frames;
        VellatoneInstrument::process(frames);
    }
    void clearSpans() { spanCount = 0; }

    std::array<SpanRecord, kMax> spans{};
    size_t spanCount = 0;
    int throwAt = -1;
    uint32_t lastFrames = 0;

protected:
    void renderSpan(COMP::AudioSystemData& span) override
    {
        const size_t index = spanCount++;
        if (index < kMax)
            spans[index] = {span.spanOffset, span.spanLength, span.framesNotProcessed, span.inputCount,
                            span.outputCount};
        if (int(index) == throwAt)
            throw std::runtime_error("unit failed");
        VellatoneInstrument::renderSpan(span);
    }
};

// A rack unit whose process function notes the largest and the total frame count it is
// called with, leaving the audio as it is.
inline std::atomic<int32_t> g_largestBlock{0};
inline std::atomic<int64_t> g_framesProcessed{0};

class BlockRecordingBinding : public vt_test::TestBinding {
public:
    COMP::ProcessFunction processFunction() override { return &note; }
    static void note(void*, int32_t frames, const COMP::SignalRecord&)
    {
        if (frames > g_largestBlock.load(std::memory_order_relaxed))
            g_largestBlock.store(frames, std::memory_order_relaxed);
        g_framesProcessed.fetch_add(frames, std::memory_order_relaxed);
    }
};

class BlockRecordingUnit : public vt_test::TestUnit {
public:
    COMP::ComponentAudioBase* createAudio() override { return new BlockRecordingBinding; }
};

// A unit that only counts its suspensions and resumptions.
class CountingUnit : public vt_test::TestUnit {
public:
    explicit CountingUnit(int32_t type = 1000) : TestUnit(type) {}
    void suspend() override
    {
        ++suspends;
        suspended = true;
    }
    void resume() override
    {
        ++resumes;
        suspended = false;
    }
    bool isSuspended() const override { return suspended; }
    int suspends = 0, resumes = 0;
    bool suspended = false;
};

class InstrumentFixture {
protected:
    InstrumentFixture()
    {
        DB::Database::setFactory(&factory);
        AUDIO::VellatoneInstrument::setServices(&services);
    }
    ~InstrumentFixture()
    {
        // Units appended without notifications do not know their list: ask the rack.
        for (auto& unit : units) {
            if (unit->parentContainer() != nullptr)
                unit->parentContainer()->remove(unit.get(), false);
            else if (instrument != nullptr && sound() != nullptr && sound()->rack().contains(unit.get()))
                sound()->rack().remove(unit.get(), false);
        }
        // The lists must not outlive the units they call.
        if (instrument != nullptr && sound() != nullptr && sound()->rack().audioRack() != nullptr)
            rebuildAtOnce();
        units.clear();
        host.reset();
        AUDIO::VellatoneInstrument::setServices(nullptr);
        DB::Database::setFactory(nullptr);
    }

    // A started host of that many channels at that rate with a recording instrument.
    void startAt(uint32_t rate, uint32_t inputs = 2, uint32_t outputs = 2)
    {
        host = std::make_unique<EngineTest::TestHost>(inputs, outputs);
        instrument = &host->attachInstrumentOf<RecordingInstrument>();
        ASSERT_TRUE(host->start());
        // As the application does once the plug-in object is set up.
        instrument->enableSampleRateRequests();
        host->setHostSampleRate(rate);
    }

    DB::Database* root() const { return instrument->database(); }
    DB::SoundDatabase* sound() const { return instrument->soundDatabase(); }
    ReceivingControl& control() { return *factory.last; }

    // Appends a unit to the document rack (without its rack notifications).
    template <class T>
    T& addUnit(std::unique_ptr<T> unit)
    {
        T& result = *unit;
        sound()->rack().append(unit.get(), false);
        units.push_back(std::move(unit));
        return result;
    }
    // A unit with a binding in the audio rack's process list.
    BlockRecordingUnit& addProcessingUnit()
    {
        auto unit = std::make_unique<BlockRecordingUnit>();
        root()->adopt(unit.get());
        unit->attachToRack(&sound()->rack());
        unit->configure();
        BlockRecordingUnit& result = addUnit(std::move(unit));
        rebuildAtOnce();
        return result;
    }

    // Rebuilds the audio rack's lists from the document rack. No audio thread runs here, so
    // the lists are swapped at once (as while the engine does not process) rather than after
    // the hand-over time-out.
    void rebuildAtOnce()
    {
        const int32_t state = sound()->storedEnginePowerState();
        sound()->setEnginePowerState(DB::SoundDatabase::kPowerPassThrough);
        sound()->rack().audioRack()->rebuildProcessLists();
        sound()->setEnginePowerState(state);
    }

    ReceivingFactory factory;
    FakeServices services;
    std::unique_ptr<EngineTest::TestHost> host;
    RecordingInstrument* instrument = nullptr;
    std::vector<std::unique_ptr<vt_test::TestUnit>> units;
};

} // namespace instrument_test

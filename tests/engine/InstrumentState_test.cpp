// The instrument's host-facing description (rate, buses, programs, host parameters) and its
// state chunk: written, restored into a fresh instance and written again; the XML inside the
// container checked by xmllint and its time text against Python's asctime.

#include "HostAutomationFixture.h"
#include "support/InstrumentFixture.h"

#include "engine/ab/BusInfo.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/instrument/ProgramList.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/info/PresetFormatTLVD.h"
#include "sound/info/SoundFileIO.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace instrument_test;
namespace GP = OVN::GP;
namespace PRS = OVN::PM::PRS;
using AUDIO::ProgramList;
using AUDIO::VellatoneInstrument;

// A real-time control database around a real host-automation database: host automation
// events reach the bound rack parameter, and the automation settings travel in the state.
class AutomationControl : public vt_test::FakeControl, public AUDIO::EventReceiver {
public:
    void attach() override { adopt(&host); }
    void applyEvent(const AUDIO::Event& event) override
    {
        ++events;
        if (event.kind() == AUDIO::Event::kSourceAutomation)
            host.applyHostValue(event.slot(), event.value());
    }
    void writeXml(OVN::XML::Node parent) override { host.writeXml(parent, DB::AutomationScope::All); }
    void readXml(OVN::XML::Node parent, bool) override { host.readXml(parent, DB::AutomationScope::All); }

    DB::HostAutomationDatabase host;
    int events = 0;
};

class AutomationFactory : public DB::DatabaseFactory {
public:
    std::unique_ptr<DB::RealTimeControlDatabase> newRealTimeControlDatabase() override
    {
        return std::make_unique<AutomationControl>();
    }
};

class ProgramController : public FakeController {
public:
    int32_t currentProgramNumber() override { return current; }
    std::string currentPresetName() override { return currentName; }
    bool currentProgramList(ProgramList& out) override
    {
        if (busy)
            return false;
        out = list;
        return true;
    }
    void restoreProgramList(const ProgramList& restored) override
    {
        ++restores;
        list = restored;
    }
    int32_t current = -1;
    std::string currentName;
    ProgramList list;
    bool busy = false;
    int restores = 0;
};

class ProgramManager : public AUDIO::BrowserManager {
public:
    void attachInstrument(AUDIO::VellatoneInstrument*) override {}
    void prepareDestroy() override {}
    AUDIO::BrowserController* browserController() override { return &controller; }
    bool loadPresetFile(const std::string& path) override
    {
        loaded.push_back(path);
        return loadResult;
    }
    ProgramController controller;
    std::vector<std::string> loaded;
    bool loadResult = true;
};

class ProgramServices : public FakeServices {
public:
    std::unique_ptr<AUDIO::BrowserManager> newBrowserManager(const std::string&, const std::string&) override
    {
        auto manager = std::make_unique<ProgramManager>();
        last = manager.get();
        return manager;
    }
    ProgramManager* last = nullptr;
};

DB::HostAutomationDatabase* automationOf(DB::Database* root)
{
    auto* control = root != nullptr ? dynamic_cast<AutomationControl*>(root->realTimeControlDatabase()) : nullptr;
    return control != nullptr ? &control->host : nullptr;
}

// 2026-03-05 14:07:09 UTC: a one-digit day shows the blank padding.
constexpr std::time_t kFixedTime = 1772719629;

class InstrumentState : public InstrumentFixture, public testing::Test {
protected:
    InstrumentState()
    {
        DB::Database::setFactory(&automationFactory);
        AUDIO::VellatoneInstrument::setServices(&programServices);
        DB::HostAutomationDatabase::setRootLookup(&automationOf);
        setenv("TZ", "CET-1", 1);
        tzset();
    }
    ~InstrumentState() override
    {
        for (auto& unit : units)
            if (instrument != nullptr && automationOf(root()) != nullptr)
                automationOf(root())->removeComponent(unit->audio());
        if (instrument != nullptr && automationOf(root()) != nullptr)
            automationOf(root())->rebuild();
        second.reset();
    }
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
    void TearDown() override
    {
        DB::HostAutomationDatabase::setRootLookup(nullptr);
        unsetenv("TZ");
        tzset();
    }

    void start()
    {
        startAt(88200);
        fix(*instrument);
    }
    void fix(VellatoneInstrument& target)
    {
        target.setClock({[] { return kFixedTime; }, [this] { return counter; }});
    }
    // A second plug-in instance on a host of its own.
    RecordingInstrument& startSecond()
    {
        second = std::make_unique<EngineTest::TestHost>(2, 2);
        auto& other = second->attachInstrumentOf<RecordingInstrument>();
        EXPECT_TRUE(second->start());
        other.enableSampleRateRequests();
        fix(other);
        return other;
    }
    ProgramController& controllerOf(VellatoneInstrument& target)
    {
        return static_cast<ProgramManager*>(target.browserManager())->controller;
    }

    // A unit with automatable parameters entered into the rack the way an insertion does.
    vt_test::SlotUnit& addAutomatedUnit(int n)
    {
        auto unit = std::make_unique<vt_test::SlotUnit>(1000, vt_test::ids(n));
        unit->onOffSwitch = false;
        root()->adopt(unit.get());
        unit->attachToRack(&sound()->rack());
        unit->configure();
        sound()->rack().append(unit.get(), true);
        automationOf(root())->rebuild();
        vt_test::SlotUnit& result = *unit;
        units.push_back(std::move(unit));
        return result;
    }

    static std::vector<uint8_t> chunkOf(VellatoneInstrument& target)
    {
        GP::MemoryStream stream;
        stream.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
        EXPECT_TRUE(target.getStateChunk(stream));
        const auto* data = stream.memory().data();
        return std::vector<uint8_t>(data, data + stream.memory().position());
    }
    static bool restore(VellatoneInstrument& target, std::vector<uint8_t> bytes)
    {
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeRead, bytes.empty() ? nullptr : bytes.data(), bytes.size());
        return target.setStateChunk(stream);
    }
    // A container written by the sound-document writer around a document of that root.
    static std::vector<uint8_t> containerWithRoot(const char* rootName, const std::string& soundName)
    {
        OVN::XML::Document document;
        document.create(rootName);
        OVN::XML::Node root;
        document.getRoot(root);
        OVN::XML::Node settings;
        root.appendChild("sound-database", nullptr, &settings);
        settings.setAttribute("midi-channel", "3");
        settings.setAttribute("global-metronom", "1");
        PRS::PresetFormatTLVD container;
        EXPECT_TRUE(container.presetDocument().assign(document));
        container.soundInfo().setName(soundName);
        GP::MemoryStream stream;
        stream.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
        EXPECT_EQ(container.writeStream(stream), 0);
        const auto* data = stream.memory().data();
        return std::vector<uint8_t>(data, data + stream.memory().position());
    }
    static std::string run(const std::string& command)
    {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return out;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    AutomationFactory automationFactory;
    ProgramServices programServices;
    std::unique_ptr<EngineTest::TestHost> second;
    int64_t counter = 100000;
};

ProgramList programs(std::initializer_list<ProgramList::Entry> entries)
{
    ProgramList list;
    list.entries().assign(entries);
    return list;
}

// ---- rate and buses

TEST_F(InstrumentState, ConversionIsAskedForOnlyOnceRequestsAreEnabled)
{
    host = std::make_unique<EngineTest::TestHost>(2, 2);
    instrument = &host->attachInstrumentOf<RecordingInstrument>();
    ASSERT_TRUE(host->start());
    host->setHostSampleRate(44100);
    EXPECT_FALSE(host->isConversionActive());
    EXPECT_EQ(VellatoneInstrument::reportedHostSampleRate(), 44100u);

    instrument->enableSampleRateRequests();
    EXPECT_TRUE(instrument->sampleRateRequestsEnabled());
    EXPECT_TRUE(host->isConversionActive());
    EXPECT_EQ(host->internalSampleRate(), 88200u);
    EXPECT_EQ(root()->sampleRate(), 88200.0f);
}

TEST_F(InstrumentState, BusNamesFollowTheRecordVersion)
{
    start();
    struct Case {
        bool input;
        uint32_t bus;
        int32_t version;
        const char* name;
    } cases[] = {
        {true, 0, 10, "Vellatone 7 In"}, {true, 1, 10, "Vellatone 7 SideChain"}, {true, 2, 11, "Vellatone 7 In"},
        {true, 0, 9, "In"},              {true, 1, 4, "SideChain"},              {true, 0, 3, "untouched"},
        {false, 0, 10, "Vellatone 7 Out"}, {false, 0, 9, "Out"},                 {false, 0, 0, "untouched"},
    };
    for (const Case& c : cases) {
        OVN::AB::BusInfo info;
        info.recordVersion = c.version;
        info.name = "untouched";
        EXPECT_TRUE(c.input ? instrument->inputBusInfo(c.bus, info) : instrument->outputBusInfo(c.bus, info));
        EXPECT_EQ(info.name, c.name) << c.bus << " v" << c.version;
        EXPECT_EQ(info.layoutCode, 2u);
    }
}

TEST_F(InstrumentState, MonoInterfaceReportsMonoLayouts)
{
    host = std::make_unique<EngineTest::TestHost>(1, 1);
    instrument = &host->attachInstrumentOf<RecordingInstrument>();
    ASSERT_TRUE(host->start());
    OVN::AB::BusInfo in, out;
    instrument->inputBusInfo(0, in);
    instrument->outputBusInfo(0, out);
    EXPECT_EQ(in.layoutCode, 1u);
    EXPECT_EQ(out.layoutCode, 1u);
}

// ---- programs

TEST_F(InstrumentState, ProgramNames)
{
    start();
    ProgramController& controller = controllerOf(*instrument);
    std::string text;
    instrument->programName(-1, text);
    EXPECT_EQ(text, "no sound");
    EXPECT_EQ(instrument->currentProgram(), 127);

    controller.list = programs({{2, "Clean"}, {5, "Crunch"}, {5, "Second five"}});
    controller.current = 2;
    controller.currentName = "Clean (browser)";
    struct Case {
        const char* editBufferName;
        int32_t program;
        const char* expected;
    } cases[] = {
        {"[My Sound]", 2, "My Sound"}, {"[]", 2, "[]"},          {"[x", 2, "[x"},
        {"", 2, "no sound"},          {"any", -1, "Clean (browser)"}, {"any", 5, "Crunch"},
        {"any", 7, "no sound"},
    };
    for (const Case& c : cases) {
        PRS::VTSoundInfo info;
        info.setName(c.editBufferName);
        instrument->setEditBufferSoundInfo(info);
        instrument->programName(c.program, text);
        EXPECT_EQ(text, c.expected) << c.editBufferName << " " << c.program;
    }
    EXPECT_EQ(instrument->currentProgram(), 2);

    // A busy list names nothing.
    controller.busy = true;
    instrument->programName(5, text);
    EXPECT_EQ(text, "no sound");
}

TEST_F(InstrumentState, ProgramRequestsRightAfterARestoreAreIgnored)
{
    start();
    ProgramController& controller = controllerOf(*instrument);
    controller.current = 1;
    controller.currentName = "One";
    ASSERT_TRUE(restore(*instrument, chunkOf(*instrument)));
    ASSERT_TRUE(instrument->isProgramChangeTimerArmed());

    counter += 1000;
    instrument->pollProgramChange(3);
    EXPECT_EQ(controller.programCalls, 0);
    EXPECT_TRUE(instrument->isProgramChangeTimerArmed());

    counter += 2000;
    instrument->pollProgramChange(1); // the loaded program: nothing to activate
    EXPECT_EQ(controller.programCalls, 0);
    EXPECT_FALSE(instrument->isProgramChangeTimerArmed());

    instrument->pollProgramChange(3);
    EXPECT_EQ(controller.programCalls, 1);
    EXPECT_EQ(controller.lastProgram, 3);
    instrument->pollProgramChange(-1);
    EXPECT_EQ(controller.programCalls, 1);
}

// ---- host parameters

TEST_F(InstrumentState, HostAutomationReachesTheRackParameter)
{
    start();
    vt_test::SlotUnit& unit = addAutomatedUnit(2);
    COMP::ParameterBase* p2 = unit.parameter("P2");
    ASSERT_NE(p2, nullptr);
    const int32_t slot = p2->hostIndex();
    ASSERT_GE(slot, DB::HostAutomationDatabase::kFirstFreeSlot);

    instrument->setParameterValue(uint32_t(slot), 0.75);
    EXPECT_FLOAT_EQ(p2->getNormalizedValue(), 0.75f);
    EXPECT_DOUBLE_EQ(instrument->getParameterValue(uint32_t(slot)), 0.75);

    std::string text;
    EXPECT_TRUE(instrument->valueToText(uint32_t(slot), 0.25, text));
    EXPECT_EQ(text, "v=0.25");
    EXPECT_FALSE(instrument->valueToText(3, 0.25, text));
    EXPECT_EQ(text, "unused");

    instrument->parameterName(uint32_t(slot), 16, text);
    char expected[16];
    std::snprintf(expected, sizeof expected, "P%03d", slot + 1);
    EXPECT_EQ(text, expected);
    OVN::AB::ParameterInfo info;
    info.requestedNameLength = 2;
    instrument->parameterInfo(uint32_t(slot), info);
    EXPECT_EQ(info.name, "P0");
}

TEST_F(InstrumentState, WithoutRootDatabaseParametersDoNothing)
{
    host = std::make_unique<EngineTest::TestHost>(2, 2);
    instrument = &host->attachInstrumentOf<RecordingInstrument>(); // not started
    std::string text = "kept";
    instrument->parameterName(20, 16, text);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(instrument->valueToText(20, 0.5, text));
    EXPECT_EQ(instrument->getParameterValue(20), 0.0);
    instrument->programName(3, text);
    EXPECT_EQ(text, "no sound");
}

// ---- state chunk

TEST_F(InstrumentState, ChunkRestoredIntoAFreshInstanceWritesTheSameBytes)
{
    start();
    sound()->setMidiChannel(5);
    sound()->setGlobalMetronome(true);
    PRS::VTSoundInfo info;
    info.setName("My Sound");
    info.setAuthor("someone");
    info.setAttribute("Crunchy", "");
    instrument->setEditBufferSoundInfo(info);
    controllerOf(*instrument).list = programs({{0, "Clean"}, {3, "Lead \xc3\xa4"}});
    const std::vector<uint8_t> first = chunkOf(*instrument);

    RecordingInstrument& fresh = startSecond();
    const int changesBefore = second->parametersChangedCalls;
    ASSERT_TRUE(restore(fresh, first));
    DB::SoundDatabase* restored = fresh.soundDatabase();
    EXPECT_EQ(restored->midiChannel(), 5);
    EXPECT_TRUE(restored->globalMetronome());
    EXPECT_EQ(fresh.editBuffer().name(), "[My Sound]");
    EXPECT_EQ(fresh.editBuffer().author(), "someone");
    EXPECT_EQ(controllerOf(fresh).list, programs({{0, "Clean"}, {3, "Lead \xc3\xa4"}}));
    EXPECT_EQ(controllerOf(fresh).restores, 1);
    EXPECT_FALSE(fresh.database()->isReadingStateChunk());
    EXPECT_EQ(second->parametersChangedCalls, changesBefore + 1);

    // Written again: the name keeps its one pair of brackets, and from then on the bytes stay.
    const std::vector<uint8_t> again = chunkOf(fresh);
    RecordingInstrument& third = *instrument;
    ASSERT_TRUE(restore(third, again));
    EXPECT_EQ(third.editBuffer().name(), "[My Sound]");
    EXPECT_EQ(chunkOf(third), again);

    // With a bracketed name the first write is already the fixed point.
    ASSERT_TRUE(restore(fresh, again));
    EXPECT_EQ(chunkOf(fresh), again);
}

TEST_F(InstrumentState, ContainerXmlIsWellFormedAndItsTimeIsAsctime)
{
    start();
    const std::vector<uint8_t> bytes = chunkOf(*instrument);
    PRS::PresetFormatTLVD container;
    GP::MemoryStream in;
    std::vector<uint8_t> copy = bytes;
    in.memory().openBuffer(GP::kModeRead, copy.data(), copy.size());
    ASSERT_EQ(OVN::SND::readSoundStream(container, in), 0);
    ASSERT_TRUE(container.hasPreset());

    OVN::XML::Node root;
    ASSERT_TRUE(container.presetDocument().document().getRoot(root));
    EXPECT_EQ(root.name(), "vt-instrument-chunk");
    const std::pair<const char*, const char*> attributes[] = {
        {"major-version", "7"},       {"minor-version", "0"},     {"micro-version", "2"},
        {"build-number", "0"},        {"framework-id", "0"},      {"component-pack-id", "1970496882"},
        {"preset-pack-id", "1970496882"},
    };
    for (const auto& [name, value] : attributes)
        EXPECT_EQ(root.attribute(name), value) << name;

    const std::string path = testing::TempDir() + "/instrument_state.xml";
    GP::MemoryStream out;
    out.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
    ASSERT_TRUE(container.presetDocument().document().write(out, false));
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(out.memory().data()), std::streamsize(out.memory().size()));
    }
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    EXPECT_EQ(run("xmllint --xpath 'string(/vt-instrument-chunk/sound-database/@midi-channel)' '" + path + "'"),
              "16");

    const std::string time = root.attribute("time");
    EXPECT_EQ(time.size(), 24u);
    EXPECT_EQ(time, run("TZ=CET-1 " VT_PYTHON " -c 'import time; print(time.asctime(time.localtime(" +
                        std::to_string(kFixedTime) + ")))'"));
    EXPECT_EQ(time, "Thu Mar  5 15:07:09 2026");
}

TEST_F(InstrumentState, ForeignRootFailsTheRestoreAndChangesNothing)
{
    start();
    PRS::VTSoundInfo info;
    info.setName("[Before]");
    instrument->setEditBufferSoundInfo(info);
    for (const char* rootName : {"vt-instrument-chun", "vt-instrument-chunk2", "soundinfo"}) {
        const int changes = host->parametersChangedCalls;
        EXPECT_FALSE(restore(*instrument, containerWithRoot(rootName, "Other"))) << rootName;
        EXPECT_EQ(sound()->midiChannel(), 16) << rootName;
        EXPECT_EQ(instrument->editBuffer().name(), "[Before]") << rootName;
        EXPECT_FALSE(instrument->isProgramChangeTimerArmed());
        EXPECT_FALSE(root()->isReadingStateChunk());
        EXPECT_EQ(host->parametersChangedCalls, changes);
    }
    // The same container with the instrument's root element restores.
    EXPECT_TRUE(restore(*instrument, containerWithRoot("vt-instrument-chunk", "Other")));
    EXPECT_EQ(sound()->midiChannel(), 3);
    EXPECT_EQ(instrument->editBuffer().name(), "[Other]");
}

TEST_F(InstrumentState, StateReaderAcceptsAForeignRootButLoadsNothing)
{
    start();
    OVN::XML::Document empty;
    EXPECT_FALSE(instrument->readStateChunkXml(empty, true, true));
    OVN::XML::Document foreign;
    foreign.create("vt-instrument");
    OVN::XML::Node root, settings;
    foreign.getRoot(root);
    root.appendChild("sound-database", nullptr, &settings);
    settings.setAttribute("midi-channel", "4");
    EXPECT_TRUE(instrument->readStateChunkXml(foreign, true, true));
    EXPECT_EQ(sound()->midiChannel(), 16);
}

TEST_F(InstrumentState, UnreadableContainerChangesNothing)
{
    start();
    std::vector<uint8_t> bytes = chunkOf(*instrument);
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)),
        std::vector<uint8_t>(64, 0x5A),
    };
    for (const auto& chunk : broken) {
        const int changes = host->parametersChangedCalls;
        EXPECT_FALSE(restore(*instrument, chunk)) << chunk.size();
        EXPECT_FALSE(root()->isReadingStateChunk());
        EXPECT_FALSE(instrument->isProgramChangeTimerArmed());
        EXPECT_EQ(host->parametersChangedCalls, changes);
    }
}

TEST_F(InstrumentState, ProgramListBytesAreBoundedByTheirLength)
{
    const ProgramList list = programs({{1, "A"}, {-2, ""}, {127, "Long name"}});
    std::vector<uint8_t> bytes;
    list.write(bytes);
    ProgramList back;
    ASSERT_TRUE(back.read(bytes));
    EXPECT_EQ(back, list);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ProgramList partial = programs({{9, "kept"}});
        EXPECT_FALSE(partial.read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
        EXPECT_EQ(partial, programs({{9, "kept"}}));
    }
    std::vector<uint8_t> huge = bytes;
    huge[8] = 0xFF; // entry count far beyond the bytes
    huge[9] = 0xFF;
    huge[10] = 0xFF;
    EXPECT_FALSE(back.read(huge));
}

// ---- preset stream

TEST_F(InstrumentState, PresetStreamLoadsTheNamedFile)
{
    start();
    ProgramManager& manager = *programServices.last;
    struct Case {
        uint32_t second, form;
        bool utf16;
        int32_t result;
        size_t loads;
    } cases[] = {
        {2, 1, true, 6, 0}, {1, 3, true, 2, 0}, {1, 1, true, 1, 1}, {1, 0, false, 1, 2}, {1, 2, false, 1, 3},
    };
    for (const Case& c : cases) {
        GP::MemoryStream stream;
        stream.memory().openGrowing(GP::kModeReadWrite, 256, 1.0f);
        stream.writeUInt32(0);
        stream.writeUInt32(c.second);
        stream.writeUInt32(c.form);
        if (c.utf16)
            stream.writeUtf16String("/presets/r\xc3\xa4" "ck.tlvd");
        else
            stream.writeString("/presets/rack.tlvd");
        stream.memory().seek(0, 0);
        EXPECT_EQ(instrument->loadPresetStream(stream), c.result) << c.second << " " << c.form;
        EXPECT_EQ(manager.loaded.size(), c.loads);
    }
    EXPECT_EQ(manager.loaded.front(), "/presets/r\xc3\xa4" "ck.tlvd");
    manager.loadResult = false;
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 256, 1.0f);
    stream.writeUInt32(0);
    stream.writeUInt32(1);
    stream.writeUInt32(1);
    stream.memory().seek(0, 0);
    EXPECT_EQ(instrument->loadPresetStream(stream), 2); // the location is missing
}

} // namespace

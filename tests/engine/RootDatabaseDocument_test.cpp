// The root database's document: the sound database's part and the real-time control
// database's part written in order (checked with xmllint and Python's XML parser), loading as
// one undoable step, and the units of the rack at shutdown and destruction.

#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"
#include "engine/database/SoundDatabase.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/undo/UndoBuffer.h"
#include "support/ComponentFakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;

std::vector<std::string>* g_log = nullptr;
void note(const std::string& entry)
{
    if (g_log != nullptr)
        g_log->push_back(entry);
}

class RecordingModulation : public vt_test::FakeModulationDatabase {
public:
    void removeAllConnections(bool withUndo) override { note(withUndo ? "remove connections undoable" : "remove connections"); }
};

class RecordingMacros : public vt_test::FakeMacroDatabase {
public:
    void relinkAssignments() override { note("relink"); }
};

// Writes and reads a "controldb" element of its own, so the order of the parts shows.
class RecordingControl : public DB::RealTimeControlDatabase {
public:
    DB::ModulationDatabase* modulationDatabase() override { return &modulation; }
    DB::MacroControlDatabase* controllerDatabase() override { return &macros; }
    void writeXml(OVN::XML::Node parent) override
    {
        OVN::XML::Node element;
        parent.appendChild("controldb", nullptr, &element);
        element.setAttribute("slots", "512");
    }
    void readXml(OVN::XML::Node, bool flag) override { note(std::string("control read ") + (flag ? "1" : "0")); }

    RecordingModulation modulation;
    RecordingMacros macros;
};

class CountedUnit : public vt_test::TestUnit {
public:
    explicit CountedUnit(std::string name) : name(std::move(name)) {}
    ~CountedUnit() override { note("destroyed " + name); }
    std::string name;
};

class Factory : public DB::DatabaseFactory {
public:
    std::unique_ptr<DB::RealTimeControlDatabase> newRealTimeControlDatabase() override
    {
        return std::make_unique<RecordingControl>();
    }
    std::unique_ptr<DB::ComponentsDatabase> newComponentsDatabaseVT() override
    {
        return std::make_unique<vt_test::FakeComponents>();
    }
    void startComponentsDatabase(DB::ComponentsDatabase& components) override { components.start(); }
    void shutdownComponentsDatabase(DB::ComponentsDatabase& components) override { components.shutdown(); }
};

class RootDatabaseDocument : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    RootDatabaseDocument()
    {
        g_log = &log;
        DB::Database::setFactory(&factory);
        // The favourites file of the components database goes to this test's own folder.
        std::string pattern = ::testing::TempDir() + "vtrootdoc.XXXXXX";
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~RootDatabaseDocument() override
    {
        DB::Database::setFactory(nullptr);
        g_log = nullptr;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    RecordingControl& control(DB::Database& root) { return *static_cast<RecordingControl*>(root.realTimeControlDatabase()); }

    std::string path(const char* name) const { return (folder / name).string(); }

    static std::string run(const std::string& command)
    {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[512];
        size_t n;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        if (pipe != nullptr)
            pclose(pipe);
        return out;
    }

    std::vector<std::string> log;
    Factory factory;
    std::filesystem::path folder;
};

TEST_F(RootDatabaseDocument, WritesTheSoundThenTheControlPartAndReadsThemBack)
{
    DB::Database source;
    source.initialize();
    source.soundDatabase()->setMidiChannel(5);
    source.soundDatabase()->setGlobalMetronome(true);
    OVN::XML::Document document;
    ASSERT_TRUE(document.create("vt-sound"));
    OVN::XML::Node node;
    ASSERT_TRUE(document.getRoot(node));
    source.writeXml(node);
    const std::string file = path("sound.xml");
    ASSERT_TRUE(document.writeFile(std::u16string(file.begin(), file.end())));

    EXPECT_EQ(run("xmllint --noout '" + file + "' 2>&1 && echo valid"), "valid\n");
    std::ofstream(path("check.py")) << "import sys, xml.etree.ElementTree as T\n"
                                       "r = T.parse(sys.argv[1]).getroot()\n"
                                       "print(' '.join(c.tag for c in r), r[0].get('midi-channel'),"
                                       " r[0].get('global-metronom'))\n";
    EXPECT_EQ(run(std::string(VT_PYTHON) + " '" + path("check.py") + "' '" + file + "'"),
              "sound-database vt-rack controldb 5 1\n");

    // A sound loaded outside a host state keeps the session's settings.
    DB::Database target;
    target.initialize();
    OVN::XML::Document input;
    ASSERT_TRUE(input.readFile(std::u16string(file.begin(), file.end())));
    OVN::XML::Node loaded;
    ASSERT_TRUE(input.getRoot(loaded));
    target.soundDatabase()->markModified();
    log.clear();
    target.loadXml(loaded, true);
    EXPECT_EQ(log, (std::vector<std::string>{"remove connections undoable", "control read 1", "relink"}));
    EXPECT_EQ(target.soundDatabase()->midiChannel(), 16);
    EXPECT_FALSE(target.soundDatabase()->globalMetronome());
    EXPECT_FALSE(target.soundDatabase()->isModified());
    EXPECT_EQ(target.undoBuffer()->undoLabel(), "Load");

    target.setReadingStateChunk(true);
    target.loadXml(loaded, false);
    EXPECT_EQ(target.soundDatabase()->midiChannel(), 5);
    EXPECT_TRUE(target.soundDatabase()->globalMetronome());
}

TEST_F(RootDatabaseDocument, ShutdownEmptiesTheRackAndFreesItsUnits)
{
    {
        DB::Database root;
        root.initialize();
        DB::Rack& rack = root.soundDatabase()->rack();
        for (const char* name : {"one", "two"}) {
            auto* unit = new CountedUnit(name);
            root.adopt(unit);
            unit->attachToRack(&rack);
            rack.append(unit, false);
        }
        root.shutdownIfInitialized();
        EXPECT_EQ(rack.first(), nullptr);
        EXPECT_FALSE(root.undoBuffer()->canUndo());
        // Queued after the components database's flush; freed when the root goes.
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed two", "destroyed one"}));
}

TEST_F(RootDatabaseDocument, DestroyingTheRootFreesUnitsWhoseDeletionIsInTheHistory)
{
    {
        DB::Database root;
        root.initialize();
        DB::Rack& rack = root.soundDatabase()->rack();
        auto* unit = new CountedUnit("removed");
        root.adopt(unit);
        unit->attachToRack(&rack);
        rack.append(unit, false);
        rack.remove(unit, false);
        root.componentsDatabase()->deleteComponent(unit, true, true, nullptr);
        EXPECT_TRUE(root.undoBuffer()->canUndo());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed removed"}));
}

} // namespace

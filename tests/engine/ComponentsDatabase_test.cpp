// The components database's user data and deletion duties: the favourites file (checked
// with Python's XML parser and xmllint), the mono default in the registry, undoable deletion
// with the unit's lifetime following its history entry, and the removal of a unit's controls.

#include "platform/registry/Registry.h"
#include "platform/xml/XmlLibrary.h"
#include "support/ContainerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vt_test;
namespace fs = std::filesystem;

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Points the user's local application data and registry at a fresh folder of this process.
class ComponentsDatabaseFiles : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    ComponentsDatabaseFiles()
    {
        std::string pattern = ::testing::TempDir() + "vtcompdb.XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        folder = pattern;
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("VT_REGISTRY_USER_ROOT", (folder / "user").c_str(), 1);
        ::setenv("VT_REGISTRY_MACHINE_ROOT", (folder / "machine").c_str(), 1);
        OVN::GP::Registry::initialize("Vellatone 7");
    }
    ~ComponentsDatabaseFiles() override
    {
        OVN::GP::Registry::shutdown();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    void writeFile(const std::string& text)
    {
        fs::create_directories(DB::ComponentsDatabase::favoritesPath().parent_path());
        std::ofstream(DB::ComponentsDatabase::favoritesPath(), std::ios::binary) << text;
    }

    fs::path folder;
};

TEST_F(ComponentsDatabaseFiles, FavouritesAreWrittenInOrderAndReadBack)
{
    const fs::path expected = folder / "data" / "Orvanne" / "Vellatone 7" / "Component Favorites.xml";
    EXPECT_EQ(DB::ComponentsDatabase::favoritesPath(), expected);
    {
        DB::ComponentsDatabase db;
        db.start();
        for (const char* name : {"b", "a", "c & \"d\""})
            db.addFavorite(name);
        db.removeFavorite("nothing");
        db.shutdown();
    }
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_EQ(run("xmllint --noout '" + expected.string() + "' 2>&1 && echo valid"), "valid\n");
    const std::string script =
        "import sys, xml.etree.ElementTree as T\n"
        "r = T.parse(sys.argv[1]).getroot()\n"
        "f = r.find('component-favorites')\n"
        "print(r.tag, len(r), '|'.join(k + '=' + v for k, v in f.attrib.items()))\n";
    const fs::path scriptFile = folder / "favourites.py";
    std::ofstream(scriptFile) << script;
    EXPECT_EQ(run(std::string(VT_PYTHON) + " '" + scriptFile.string() + "' '" + expected.string() + "'"),
              "component-favorites-root 1 favorite0=a|favorite1=b|favorite2=c & \"d\"\n");

    DB::ComponentsDatabase again;
    again.start();
    EXPECT_EQ(again.favorites(), (std::set<std::string>{"a", "b", "c & \"d\""}));
    EXPECT_TRUE(again.isFavorite("a"));
    again.removeFavorite("a");
    EXPECT_FALSE(again.isFavorite("a"));
}

TEST_F(ComponentsDatabaseFiles, DamagedOrOddFilesChangeNothingTheyDoNotName)
{
    struct Case {
        const char* what;
        const char* text;
        std::set<std::string> favourites;
    };
    const Case cases[] = {
        {"not XML", "\x01\x02garbage<<", {"kept"}},
        {"cut short", "<component-favorites-root><component-favorites favorite0=\"x\"", {"kept"}},
        {"wrong child", "<component-favorites-root><other favorite0=\"x\"/></component-favorites-root>", {"kept"}},
        {"index beyond the count",
         "<component-favorites-root><component-favorites favorite0=\"x\" favorite5=\"y\"/></component-favorites-root>",
         {"kept", "x"}},
        {"foreign attribute names",
         "<component-favorites-root><component-favorites fav=\"x\" favorite1=\"y\"/></component-favorites-root>",
         {"kept", "y"}},
        {"external entity is not fetched",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]><component-favorites-root>"
         "<component-favorites favorite0=\"&e;\"/></component-favorites-root>",
         {"kept"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.text);
        DB::ComponentsDatabase db;
        db.addFavorite("kept");
        db.readFavorites();
        EXPECT_EQ(db.favorites(), c.favourites);
    }
}

TEST_F(ComponentsDatabaseFiles, MonoDefaultFollowsTheRegistryValue)
{
    {
        DB::ComponentsDatabase db;
        db.start();
        EXPECT_TRUE(db.monoByDefault());
        EXPECT_TRUE(db.defaultsToMono(152000));
        EXPECT_FALSE(db.defaultsToMono(15000));
        db.setMonoByDefault(false);
        EXPECT_FALSE(db.defaultsToMono(152000));
        db.shutdown();
    }
    bool stored = true;
    EXPECT_TRUE(OVN::GP::Registry::getBool("Varnet Components Default To Mono", true, stored,
                                           OVN::GP::Registry::User));
    EXPECT_FALSE(stored);
    DB::ComponentsDatabase next;
    next.start();
    EXPECT_FALSE(next.monoByDefault());
    EXPECT_FALSE(next.defaultsToMono(177000));
}

TEST_F(ComponentsDatabaseFiles, ShutdownDropsThePresetCacheAndFlushes)
{
    DB::ComponentsDatabase db;
    db.start();
    db.localPresets()->cachedPresets()[1000]["Clean"] = "a";
    db.localPresets()->cachedPresets()[2000]["Dirty"] = "b";
    db.shutdown();
    EXPECT_TRUE(db.localPresets()->cachedPresets().empty());
    EXPECT_FALSE(db.isRegistered());
}

// ---- deletion ----

class ComponentsDatabaseDeletion : public ContainerFixture {};

TEST_F(ComponentsDatabaseDeletion, UndoableDeletionFreesOnlyWhenDroppedInEffect)
{
    destroyedUnits().clear();
    auto& components = root.components;
    root.buffer().setMaxEntries(1);

    COMP::Component* first = add(1000);
    box.remove(first, true);
    components.deleteComponent(first, true, true, nullptr);
    EXPECT_EQ(root.buffer().undoLabel(), "Delete Component");
    ASSERT_TRUE(root.buffer().undo());
    box.append(first, true);
    // A new entry drops the undone deletion with the redo list: the unit stays.
    COMP::Component* second = add(2000);
    box.remove(second, true);
    components.deleteComponent(second, true, true, nullptr);
    settle();
    components.flushDeferredDeletions();
    EXPECT_TRUE(destroyedUnits().empty());
    EXPECT_EQ(order(box), "a");

    // A further entry trims the deletion of "b", which is in effect: freed at the next flush.
    COMP::Component* third = add(3000);
    box.remove(third, true);
    components.deleteComponent(third, true, true, nullptr);
    settle();
    EXPECT_TRUE(destroyedUnits().empty());
    components.flushDeferredDeletions();
    EXPECT_EQ(destroyedUnits(), (std::vector<std::string>{"b"}));

    // Not recorded: queued at once.
    COMP::Component* fourth = add(6000);
    box.remove(fourth, true);
    components.deleteComponent(fourth, true, false, nullptr);
    EXPECT_EQ(root.buffer().undoLabel(), "Delete Component");
    components.flushDeferredDeletions();
    EXPECT_EQ(destroyedUnits(), (std::vector<std::string>{"b", "d"}));
}

TEST_F(ComponentsDatabaseDeletion, ControlsOfAUnitAreRemoved)
{
    COMP::Component* unit = add(1000);
    auto* binding = &static_cast<TestUnit*>(unit)->binding();
    for (const auto& parameter : binding->parameters())
        parameter->setHostIndex(7);
    ASSERT_TRUE(box.ownModulationDatabase().hasSource(&binding->source));

    root.components.removeComponentControls(unit, &box.ownModulationDatabase());
    for (const auto& parameter : binding->parameters())
        EXPECT_EQ(parameter->hostIndex(), -1);
    EXPECT_FALSE(box.ownModulationDatabase().hasSource(&binding->source));

    // Without undo the sources leave the rack-level database.
    root.control.modulation.registerSource(&binding->source);
    root.components.removeComponentControlsNoUndo(unit);
    EXPECT_EQ(root.control.modulation.registered.count(&binding->source), 0u);
}

} // namespace

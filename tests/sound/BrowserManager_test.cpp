// The browser manager over a sound database in a temporary folder: location queries into
// preset entry lists (by name, by stored position), typed item reads, preset file paths,
// ratings and dates, the rack-preset name lookup and the factory/user path choice.
#include "support/SoundDbFixture.h"

#include "sound/db/Database.h"
#include "sound/db/Items.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/info/OrderingKey.h"
#include "sound/info/PresetLocation.h"
#include "sound/presets/ItemProperties.h"
#include "sound/presets/PresetEntryList.h"
#include "sound/presets/PresetNames.h"
#include "sound/presets/PresetPositions.h"
#include "sound/presets/VT4BrowserManager.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace OVN::PM::MGR;
namespace DB = OVN::DB;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kFactoryPack = 0x70726F20; // 'pro '

struct Preset {
    std::string url;
    std::string name;
    std::string type; // "RP://" or "CP://"
    std::vector<std::string> tags;
    std::map<std::string, int32_t> positions; // location text -> position
};

class BrowserManagerTest : public vt_test::SoundDbTest {
protected:
    void SetUp() override
    {
        SoundDbTest::SetUp();
        ASSERT_TRUE(open() || DB::Database::instance().isOpen());
        manager = std::make_unique<VT4BrowserManager>(dir + "/User Rack", dir + "/User Components");
        manager->itemsChanged.connect(this, [this] { ++itemsChangedCount; });
    }
    void TearDown() override
    {
        manager.reset();
        SoundDbTest::TearDown();
    }

    int32_t add(const Preset& preset)
    {
        const int32_t item = DB::findItemByValue(DB::findPropertyValue(DB::findPropertyKey(DB::kUrlKey), preset.url, true));
        DB::setItemProperty(item, DB::findPropertyKey(DB::kNameKey), DB::Value(preset.name));
        DB::setItemProperty(item, DB::findPropertyKey(kItemTypeKey), DB::Value(preset.type));
        for (const std::string& tag : preset.tags)
            DB::addItemAttribute(item, tag);
        for (const auto& [location, position] : preset.positions)
            DB::setItemProperty(item, orderingKey(location), DB::Value(position));
        return item;
    }
    std::vector<std::string> names(const PresetEntryList& list) const
    {
        std::vector<std::string> out;
        for (const PresetEntry& entry : list.entries) {
            std::string name;
            getStringProperty(entry.item, DB::findPropertyKey(DB::kNameKey), name);
            out.push_back(name);
        }
        return out;
    }

    std::unique_ptr<VT4BrowserManager> manager;
    int itemsChangedCount = 0;
};

const std::string kAmps = "RP://Amps";
const std::string kAmpsClean = "RP://Amps\tClean";

} // namespace

TEST_F(BrowserManagerTest, CollectsALocationOfItsOwnKindInNameOrder)
{
    add({"u/b", "bravo", "RP://", {kAmps}, {}});
    add({"u/a", "Alpha", "RP://", {kAmps}, {}});
    add({"u/c", "charlie", "RP://", {kAmps, kAmpsClean}, {}});
    add({"c/x", "aardvark", "CP://", {kAmps}, {}}); // other kind, same tag text
    add({"u/d", "delta", "RP://", {"RP://Drums"}, {}});

    const PresetLocation amps(kAmps);
    struct Case {
        int32_t sortMode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {VT4BrowserManager::kNameAscending, {"Alpha", "bravo", "charlie"}},
        {VT4BrowserManager::kNameDescending, {"charlie", "bravo", "Alpha"}},
    };
    for (const Case& c : cases) {
        PresetEntryList list;
        EXPECT_EQ(manager->collectLocation(amps, list, c.sortMode), 3) << c.sortMode;
        EXPECT_EQ(names(list), c.expected) << c.sortMode;
        EXPECT_EQ(list.locationText, kAmps);
        for (const PresetEntry& entry : list.entries) {
            EXPECT_EQ(entry.name, "");
            EXPECT_EQ(entry.user, 0);
            EXPECT_EQ(entry.position, -1);
        }
    }

    PresetEntryList deeper;
    EXPECT_EQ(manager->collectLocation(PresetLocation(kAmpsClean), deeper, VT4BrowserManager::kUnsorted), 1);
    EXPECT_EQ(names(deeper), std::vector<std::string>{"charlie"});

    PresetEntryList components;
    EXPECT_EQ(manager->collectLocation(PresetLocation("CP://Amps"), components, 0), 0)
        << "the component item carries \"RP://Amps\", not \"CP://Amps\"";
    EXPECT_TRUE(components.entries.empty());

    // A location of depth 0 asks for every item of the kind.
    PresetEntryList all;
    EXPECT_EQ(manager->collectLocation(PresetLocation("RP://"), all, VT4BrowserManager::kNameAscending), 4);
    EXPECT_EQ(buildLocationQuery(PresetLocation("RP://"), false).kind, DB::Query::None);
}

TEST_F(BrowserManagerTest, EmptyResultLeavesAnEmptyWorker)
{
    add({"u/a", "Alpha", "RP://", {kAmps}, {}});
    VT4BrowserManager::VT4BrowserManagerDatabaseResults results;
    manager->runQuery(DB::Query::makeAttribute("RP://Nothing"), results, VT4BrowserManager::kNameAscending);
    EXPECT_EQ(results.worker()->size(), 0);
    EXPECT_EQ(results.worker()->at(0), -1);

    PresetEntryList list;
    list.locationText = "RP://Nothing";
    EXPECT_EQ(manager->collectPresets(DB::Query::makeAttribute("RP://Nothing"), list, VT4BrowserManager::kByPosition), 0);
    EXPECT_TRUE(list.entries.empty());
}

TEST_F(BrowserManagerTest, PositionSortPutsStoredPositionsFirstAsUnsigned)
{
    const int32_t none = add({"u/n", "none", "RP://", {kAmps}, {}});
    const int32_t five = add({"u/5", "five", "RP://", {kAmps}, {{kAmps, 5}}});
    const int32_t zero = add({"u/0", "zero", "RP://", {kAmps}, {{kAmps, 0}, {"RP://Other", 1}}});
    // A position in another location does not count here.
    const int32_t other = add({"u/o", "other", "RP://", {kAmps}, {{"RP://Other", 0}}});

    for (const int32_t mode : {VT4BrowserManager::kByPosition, VT4BrowserManager::kByPositionToo}) {
        PresetEntryList list;
        EXPECT_EQ(manager->collectLocation(PresetLocation(kAmps), list, mode), 4);
        ASSERT_EQ(list.entries.size(), 4u);
        EXPECT_EQ(list.entries[0].item, zero);
        EXPECT_EQ(list.entries[1].item, five);
        EXPECT_EQ(list.entries[0].position, 0);
        EXPECT_EQ(list.entries[1].position, 5);
        EXPECT_EQ(list.entries[2].position, -1);
        EXPECT_EQ(list.entries[3].position, -1);
        EXPECT_EQ(list.positionOf(five), 5);
        EXPECT_EQ(list.positionOf(none), -1);
        EXPECT_EQ(list.positionOf(other), -1);
        EXPECT_EQ(list.positionOf(12345), -1);
    }

    // A location whose ordering key nobody holds keeps the query's (item) order.
    PresetEntryList unordered;
    EXPECT_EQ(manager->collectLocation(PresetLocation("RP://Other\tSub"), unordered, VT4BrowserManager::kByPosition), 0);
    PresetEntryList queryOrder;
    queryOrder.locationText = "RP://Never";
    manager->collectPresets(DB::Query::makeAttribute(kAmps), queryOrder, VT4BrowserManager::kByPosition);
    ASSERT_EQ(queryOrder.entries.size(), 4u);
    EXPECT_EQ(queryOrder.entries[0].item, none);
    EXPECT_EQ(queryOrder.entries[3].item, other);
    EXPECT_EQ(queryOrder.entries[0].position, -1);

    EXPECT_TRUE(PresetLocation(kAmps).isPositionTaken(5));
    EXPECT_TRUE(PresetLocation(kAmps).isPositionTaken(0));
    EXPECT_FALSE(PresetLocation(kAmps).isPositionTaken(1));
    EXPECT_TRUE(PresetLocation("RP://Other").isPositionTaken(1));
}

TEST_F(BrowserManagerTest, OrderingKeysAndTheOrderingsOfAnItem)
{
    EXPECT_EQ(locationKeyText("RP://X\tY"), "RP.//X\tY");
    EXPECT_EQ(locationKeyText("RP"), "RP");
    EXPECT_EQ(DB::getPropertyKeyName(orderingKey("RP://X\tY")), "__PRESET_ORDERING=RP.//X\tY");
    EXPECT_EQ(DB::getPropertyKeyName(orderingKey("ab")), "__PRESET_ORDERING=ab");
    EXPECT_EQ(orderingKey("CP://Z"), orderingKey("CP://Z"));

    const int32_t item = add({"u/a", "Alpha", "RP://", {}, {{"RP://A", 3}, {"CP://B\tC", 7}}});
    DB::setItemProperty(item, orderingKey("RP://Text"), DB::Value(std::string("seven")));
    std::map<std::string, int32_t> positions{{"RP://A", 99}, {"RP://Kept", 1}};
    readItemOrderings(item, positions);
    const std::map<std::string, int32_t> expected{{"RP://A", 3}, {"CP://B\tC", 7}, {"RP://Text", -1}, {"RP://Kept", 1}};
    EXPECT_EQ(positions, expected);

    EXPECT_EQ(getItemPosition(item, "RP://A"), 3);
    EXPECT_EQ(getItemPositionIn(item, PresetLocation("CP://B\tC")), 7);
    EXPECT_EQ(getItemPosition(item, "RP://Text"), -1);
    EXPECT_EQ(getItemPosition(item, "RP://Missing"), -1);
    EXPECT_EQ(getItemPosition(-1, "RP://A"), -1);
}

TEST_F(BrowserManagerTest, TypedReadsLeaveOutputsAloneOnMismatch)
{
    const int32_t item = add({"u/a", "Alpha", "RP://", {}, {}});
    const int32_t number = DB::findPropertyKey("Number");
    const int32_t texts = DB::findPropertyKey("Texts");
    const int32_t missing = DB::findPropertyKey("Missing");
    DB::setItemProperty(item, number, DB::Value(42));
    manager->setTextListProperty(item, texts, {"b", "a"}, false, false);
    EXPECT_EQ(itemsChangedCount, 0);

    std::string text = "untouched";
    int32_t value = -7;
    DB::StringList list = makeEmptyTextList();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(getStringProperty(item, number, text));
    EXPECT_FALSE(getStringProperty(-1, number, text));
    EXPECT_FALSE(getStringProperty(item, missing, text));
    EXPECT_EQ(text, "untouched");
    EXPECT_FALSE(getIntProperty(item, DB::findPropertyKey(DB::kNameKey), value));
    EXPECT_FALSE(getIntProperty(-1, number, value));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(getTextListProperty(item, number, list));
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(getIntProperty(item, number, value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(getTextListProperty(item, texts, list));
    EXPECT_EQ(list.items(), (std::vector<std::string>{"a", "b"})) << "stored in set order";
    EXPECT_TRUE(getItemName(nullptr, item, text));
    EXPECT_EQ(text, "Alpha");

    manager->setTextListProperty(item, texts, {"c"}, true, true);
    EXPECT_EQ(itemsChangedCount, 1);
}

TEST_F(BrowserManagerTest, FactoryTestAndUrlLookups)
{
    const int32_t user = add({"VT7://RackPreset/User/One", "One", "RP://", {}, {}});
    const int32_t factory = add({"VT7://RackPreset/Factory/Two", "Two", "RP://", {}, {}});
    const int32_t textPack = add({"VT7://RackPreset/User/Three", "Three", "RP://", {}, {}});
    const int32_t noPack = add({"VT7://RackPreset/User/Four", "Four", "RP://", {}, {}});
    const int32_t pack = DB::findPropertyKey(kPackIdKey);
    DB::setItemProperty(user, pack, DB::Value(kUserPackCode));
    DB::setItemProperty(factory, pack, DB::Value(kFactoryPack));
    DB::setItemProperty(textPack, pack, DB::Value(std::string("pro ")));
    struct Case {
        int32_t item;
        bool factory;
    };
    for (const Case& c : {Case{user, false}, Case{factory, true}, Case{textPack, false}, Case{noPack, false}, Case{-1, false}})
        EXPECT_EQ(isFactoryPreset(c.item), c.factory) << c.item;

    // The URL lookup ignores letter case and finds the text as first stored.
    const int32_t entry = findUrlValue("vt7://rackpreset/factory/two");
    EXPECT_EQ(DB::getPropertyValue(entry).text(), "VT7://RackPreset/Factory/Two");
    EXPECT_EQ(itemOfPropertyValue(entry), factory);
    // An unknown text becomes a value that no item carries; no item is created for it.
    const int32_t unknown = findUrlValue("VT7://RackPreset/User/Nobody");
    EXPECT_NE(unknown, -1);
    EXPECT_EQ(itemOfPropertyValue(unknown), -1);
    EXPECT_EQ(itemOfPropertyValue(-1), -1);
    PresetEntryList all;
    EXPECT_EQ(manager->collectLocation(PresetLocation("RP://"), all, 0), 4);
}

TEST_F(BrowserManagerTest, PresetFilePaths)
{
    const int32_t pathKey = DB::findPropertyKey(kPresetPathKey);
    struct Case {
        const char* folder; // null: no "__PRESET_PATH"
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"/presets/user/", "Clean Tone", "/presets/user/Clean Tone.vtqr"},
        {"/presets/user", "Clean Tone", "/presets/user/Clean Tone.vtqr"},
        {nullptr, "Lead", "Lead.vtqr"},
        {"/presets", "old.tlvd", "/presets/old.vtqr"},
        {"/presets", "../../etc/passwd", ""},
        {"/", "Root", "/Root.vtqr"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const int32_t item = add({"u/" + std::to_string(n++), c.name, "RP://", {}, {}});
        if (c.folder != nullptr)
            DB::setItemProperty(item, pathKey, DB::Value(std::string(c.folder)));
        EXPECT_EQ(getPresetFilePath(item).string(), c.expected) << c.name;
    }
}

TEST_F(BrowserManagerTest, RatingDateAndRackPresetNames)
{
    const int32_t item = add({"u/a", "Clean", "RP://", {}, {}});
    add({"c/a", "Crunch", "CP://", {}, {}});

    manager->setPresetRating(item, 4, false);
    EXPECT_EQ(itemsChangedCount, 1);
    manager->setPresetRating(-1, 9, true);
    EXPECT_EQ(itemsChangedCount, 2) << "item -1 writes nothing but still notifies";
    int32_t rating = 0;
    EXPECT_TRUE(getIntProperty(item, DB::findPropertyKey("__PRESET_RATING"), rating));
    EXPECT_EQ(rating, 4);
    manager->setModificationDate(item, "2026-12-18 01:02");
    EXPECT_EQ(itemsChangedCount, 2);
    std::string date;
    EXPECT_TRUE(getStringProperty(item, DB::findPropertyKey("__MODIFICATION_DATE"), date));
    EXPECT_EQ(date, "2026-12-18 01:02");

    EXPECT_TRUE(manager->hasRackPresetNamed("Clean"));
    EXPECT_FALSE(manager->hasRackPresetNamed("clean"));
    EXPECT_FALSE(manager->hasRackPresetNamed("Crunch")) << "a component preset";
    EXPECT_FALSE(manager->hasRackPresetNamed("Nothing"));

    // What was committed is in the file: reopen and read it back.
    manager->setPresetRating(item, 2, true);
    DB::Database::instance().close();
    ASSERT_TRUE(open() || DB::Database::instance().isOpen());
    const int32_t again = itemOfPropertyValue(findUrlValue("u/a"));
    ASSERT_EQ(again, item);
    EXPECT_TRUE(getIntProperty(again, DB::findPropertyKey("__PRESET_RATING"), rating));
    EXPECT_EQ(rating, 2);
}

TEST_F(BrowserManagerTest, RackPresetPathPrefersAnythingInTheFactoryFolder)
{
    const fs::path factory = fs::path(dir) / "Factory Rack";
    const fs::path user = fs::path(dir) / "User Rack";
    fs::create_directories(factory / "Folder Named.vtqr");
    std::ofstream(factory / "Shipped.vtqr") << "x";
    std::ofstream(factory / "Broken Link Target");
    fs::create_symlink(factory / "gone", factory / "Dangling.vtqr");

    EXPECT_EQ(manager->rackPresetPath("Shipped"), user / "Shipped.vtqr") << "no factory folder set";
    manager->setFactoryRackPresetsFolder(factory.string());
    struct Case {
        std::string name;
        fs::path expected;
    };
    const Case cases[] = {
        {"Shipped", factory / "Shipped.vtqr"},
        {"Folder Named", factory / "Folder Named.vtqr"},
        {"Mine", user / "Mine.vtqr"},
        {"Dangling", user / "Dangling.vtqr"},
        {"../Shipped", fs::path()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->rackPresetPath(c.name), c.expected) << c.name;
    EXPECT_FALSE(fs::exists(user / "Mine.vtqr"));
}

TEST(PresetNames, FixedTextsAndEntryLists)
{
    EXPECT_EQ(legacyProductName(), "Vellatone 4");
    EXPECT_EQ(&legacyProductName(), &legacyProductName());
    for (const auto& [text, special] : std::vector<std::pair<std::string, bool>>{
             {"curated", true}, {"UserSpace", true}, {"Curated", false}, {"userspace", false}, {"", false}})
        EXPECT_EQ(isSpecialCollectionName(text), special) << text;

    PresetEntryList list;
    EXPECT_EQ(list.positionOf(1), -1);
    list.locationText = "RP://A";
    list.entries = {{"a", 1, 7, 3}, {"b", 0, 7, 9}, {"c", 0, 8, -1}};
    EXPECT_EQ(list.positionOf(7), 3) << "the first entry of the item";
    EXPECT_EQ(list.positionOf(8), -1);
    list.clear();
    EXPECT_TRUE(list.entries.empty());
    EXPECT_TRUE(list.locationText.empty());
}

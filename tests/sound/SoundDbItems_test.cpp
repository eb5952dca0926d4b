// Items, attributes, properties and sets: the documented behaviours, caller indices outside
// their views, and the usage-list invariants after random edit sequences.
#include "support/SoundDbFixture.h"

#include "sound/db/Items.h"
#include "sound/db/Sets.h"

#include <map>
#include <random>

using namespace OVN::DB;
using vt_test::SoundDbTest;

namespace {

std::vector<int32_t> usedBy(metakit::View view, int row, int col)
{
    metakit::View used = view.subview(row, col);
    std::vector<int32_t> out;
    for (int i = 0; i < used.size(); ++i)
        out.push_back(used.getInt(i, 0));
    return out;
}

// Recomputes every usage list from the items and compares with the stored ones.
void expectInvariants(Storage& s)
{
    std::map<std::pair<const void*, int>, std::vector<int32_t>> expected;
    auto add = [&](const metakit::View& view, int row, int32_t item) { expected[{view.impl(), row}].push_back(item); };
    for (int32_t item = 0; item < s.items.size(); ++item) {
        metakit::View properties = s.items.subview(item, Col::ItemProperties);
        std::set<int32_t> keys;
        for (int i = 0; i < properties.size(); ++i) {
            const int32_t entry = properties.getInt(i, 0);
            const int32_t key = s.propertiesMap.getInt(entry, Col::EntryKey);
            const int32_t value = s.propertiesMap.getInt(entry, Col::EntryValue);
            EXPECT_TRUE(keys.insert(key).second) << "two entries of one key on item " << item;
            add(s.propertiesMap, entry, item);
            add(s.propertyKeys, key, item);
            switch (s.propertiesMap.getInt(entry, Col::EntryType)) {
            case TypeInteger: add(s.propertyIntegers, value, item); break;
            case TypeDateTime: add(s.propertyDateTimes, value, item); break;
            case TypeText:
                add(s.propertyStrings, value, item);
                add(s.listValueMap, s.listValueMap.find(metakit::Row().setInt("Key", key).setInt("Value", value)), item);
                break;
            case TypeTextList: {
                add(s.propertyStringLists, value, item);
                metakit::View elements = s.propertyStringLists.subview(value, Col::ListValues);
                for (int e = 0; e < elements.size(); ++e) {
                    const int32_t text = elements.getInt(e, 0);
                    add(s.propertyStrings, text, item);
                    add(s.listValueMap, s.listValueMap.find(metakit::Row().setInt("Key", key).setInt("Value", text)), item);
                }
                break;
            }
            }
        }
        metakit::View own = s.items.subview(item, Col::ItemAttributes);
        std::set<int32_t> seen;
        for (int i = 0; i < own.size(); ++i) {
            EXPECT_TRUE(seen.insert(own.getInt(i, 0)).second);
            add(s.attributes, own.getInt(i, 0), item);
        }
    }
    const std::pair<metakit::View*, int> lists[] = {
        {&s.attributes, Col::TextUsedBy},       {&s.propertiesMap, Col::EntryUsedBy},    {&s.propertyKeys, Col::KeyUsedBy},
        {&s.propertyStrings, Col::TextUsedBy},  {&s.propertyIntegers, Col::ValueUsedBy}, {&s.propertyDateTimes, Col::ValueUsedBy},
        {&s.propertyStringLists, Col::ListUsedBy}, {&s.listValueMap, Col::PairUsedBy},
    };
    for (const auto& [view, col] : lists) {
        for (int row = 0; row < view->size(); ++row) {
            std::vector<int32_t> want = expected[{view->impl(), row}];
            std::sort(want.begin(), want.end());
            ASSERT_EQ(usedBy(*view, row, col), want) << view->description() << " row " << row;
        }
    }
    for (int i = 0; i < s.deadItems.size(); ++i)
        EXPECT_EQ(s.items.getInt(s.deadItems.getInt(i, 0), Col::ItemIdentifier), -1);
}

int32_t newItem(const std::string& url)
{
    return findItemByValue(findPropertyValue(findPropertyKey(kUrlKey), url, true));
}

} // namespace

TEST_F(SoundDbTest, KeysValuesAndCategoryPaths)
{
    ASSERT_FALSE(open());
    const int32_t name = findPropertyKey("Name");
    EXPECT_EQ(findPropertyKey("Sound:Info:Name"), name);
    EXPECT_EQ(findPropertyKey("::Sound::Info:Name:"), name);
    EXPECT_NE(findPropertyKey(":Name"), name); // one non-empty part: the whole text is the key
    ASSERT_EQ(storage().propertyCategories.size(), 2);
    EXPECT_EQ(storage().propertyCategories.getInt(0, Col::CategoryParent), -1);
    EXPECT_EQ(storage().propertyCategories.getInt(1, Col::CategoryParent), 0);
    findPropertyKey("Sound:Other");
    EXPECT_EQ(storage().propertyCategories.size(), 2);
    EXPECT_EQ(getPropertyKeyName(name), "Name");

    const int32_t exact = findPropertyValue(name, "Crunch Élan", true);
    EXPECT_EQ(findPropertyValue(name, "crunch élan", false), exact);
    const int32_t second = findPropertyValue(name, "crunch élan", true);
    EXPECT_NE(second, exact);
    EXPECT_EQ(getPropertyValue(second).text(), "crunch élan");
    EXPECT_EQ(resolvePropertyValue(name, Value()), resolvePropertyValue(name, Value(0)));
    EXPECT_EQ(getPropertyValue(resolvePropertyValue(name, Value())).tag(), Value::Integer);
    const Value list(StringList{"a", "b", "a"});
    EXPECT_EQ(resolvePropertyValue(name, list), resolvePropertyValue(name, list));
    EXPECT_EQ(getPropertyValue(resolvePropertyValue(name, list)), list);
    const Value time(DateTime{-5});
    EXPECT_EQ(getPropertyValue(resolvePropertyValue(name, time)), time);
    EXPECT_EQ(getPropertyValue(-1).tag(), Value::Empty);
    EXPECT_EQ(StringList{"x"}, (StringList{"x"}));
}

TEST_F(SoundDbTest, ItemsCarryEntriesAndAttributes)
{
    ASSERT_FALSE(open());
    const int32_t url = findPropertyKey(kUrlKey);
    const int32_t name = findPropertyKey(kNameKey);
    const int32_t tags = findPropertyKey("Tags");
    const int32_t a = newItem("a.vtqr");
    const int32_t b = newItem("b.vtqr");
    EXPECT_EQ(newItem("a.vtqr"), a);
    setItemProperty(a, name, Value("Alpha"));
    setItemProperty(a, tags, Value(StringList{"x", "y", "x"}));
    const IndexList before = getItemProperties(a);
    setItemPropertyEntry(a, before[1]); // the entry it has: nothing changes
    EXPECT_EQ(getItemProperties(a).items(), before.items());
    expectInvariants(storage());
    const int32_t x = storage().propertyStrings.find(metakit::Row().setBytes("Value", "x"));
    EXPECT_EQ(usedBy(storage().propertyStrings, x, Col::TextUsedBy), (std::vector<int32_t>{a, a}));

    // A new URL moves the identifier.
    const int32_t moved = findPropertyValue(url, "c.vtqr", true);
    setItemPropertyEntry(a, moved);
    EXPECT_EQ(getItemIdentifier(a), moved);
    EXPECT_EQ(findItemProperty(a, url), moved);
    removeItemProperty(a, tags);
    EXPECT_EQ(findItemProperty(a, tags), -1);
    EXPECT_TRUE(usedBy(storage().propertyStrings, x, Col::TextUsedBy).empty());
    removeItemPropertyEntry(a, moved);
    EXPECT_EQ(getItemIdentifier(a), moved);

    addItemAttribute(b, "Warm");
    addItemAttribute(b, "Warm");
    addItemAttribute(b, "Bright");
    EXPECT_EQ(getItemAttributes(b).items(), (std::vector<std::string>{"Warm", "Bright"}));
    removeItemAttribute(b, "Nothing");
    removeItemAttribute(a, "Warm");
    EXPECT_TRUE(hasItemAttribute(b, "Warm"));
    removeItemAttribute(b, "Warm");
    EXPECT_FALSE(hasItemAttribute(b, "Warm"));
    expectInvariants(storage());

    EXPECT_EQ(getPropertyValues(name).size(), 1u);
    removeItem(a);
    removeItem(a);
    EXPECT_EQ(storage().deadItems.size(), 1);
    EXPECT_EQ(getPropertyValues(name).size(), 0u);
    EXPECT_EQ(getItemIdentifier(a), -1);
    EXPECT_EQ(newItem("d.vtqr"), a); // the dead row is reused
    expectInvariants(storage());
}

TEST_F(SoundDbTest, IndicesOutsideTheirViewsChangeNothing)
{
    ASSERT_FALSE(open());
    const int32_t item = newItem("a.vtqr");
    const int32_t key = findPropertyKey(kNameKey);
    const int32_t bad[] = {-2, 99999};
    for (const int32_t index : bad) {
        EXPECT_EQ(findItemByValue(index), -1);
        EXPECT_EQ(findItemProperty(index, key), -1);
        EXPECT_EQ(getPropertyValue(index).tag(), Value::Empty);
        EXPECT_EQ(getPropertyEntryKey(index), -1);
        EXPECT_EQ(getPropertyKeyName(index), "");
        EXPECT_EQ(resolvePropertyValue(index, Value(1)), -1);
        EXPECT_EQ(findPropertyValue(index, "t", true), -1);
        setItemProperty(index, key, Value(3));
        setItemPropertyEntry(item, index);
        setItemPropertyEntry(index, 0);
        removeItemProperty(index, key);
        removeItemPropertyEntry(index, 0);
        EXPECT_TRUE(getItemProperties(index).empty());
        EXPECT_EQ(getItemIdentifier(index), -1);
        addItemAttribute(index, "T");
        removeItemAttribute(index, "T");
        EXPECT_FALSE(hasItemAttribute(index, "T"));
        EXPECT_TRUE(getItemAttributes(index).empty());
        removeItem(index);
        EXPECT_TRUE(getSetMembers(index).empty());
        addSetMember(index, "T");
        setSetMembers(index, StringList{"T"});
        removeSetMember(index, "T");
    }
    EXPECT_EQ(storage().items.size(), 1);
    EXPECT_EQ(storage().deadItems.size(), 0);
    EXPECT_EQ(getItemProperties(item).size(), 1u);
    expectInvariants(storage());
}

TEST_F(SoundDbTest, SetsAndDeadAttributeReuse)
{
    ASSERT_FALSE(open());
    EXPECT_EQ(findSet("Moods"), -1);
    const int32_t set = findOrAddSet("Moods");
    EXPECT_EQ(findOrAddSet("Moods"), set);
    EXPECT_EQ(findSet("Moods"), set);
    setSetMembers(set, StringList{"X", "Y", "X"});
    EXPECT_EQ(getSetMembers(set).items(), (std::vector<std::string>{"X", "Y"}));
    removeSetMember(set, "Nope");
    removeSetMember(set, "X");
    EXPECT_EQ(getSetMembers(set).items(), (std::vector<std::string>{"Y"}));
    // A dead attribute row is reused before the view grows.
    storage().deadAttributes.add(metakit::Row().setInt("Index", 0));
    const int before = storage().attributes.size();
    addSetMember(set, "Z");
    EXPECT_EQ(storage().attributes.size(), before);
    EXPECT_EQ(getSetMembers(set).items(), (std::vector<std::string>{"Y", "Z"}));
    EXPECT_FALSE(hasItemWithIdentifier(12345));
}

TEST_F(SoundDbTest, UsageListsStayConsistentUnderRandomEdits)
{
    ASSERT_FALSE(open());
    const int32_t keys[] = {findPropertyKey(kUrlKey), findPropertyKey(kNameKey), findPropertyKey(kRatingKey),
                            findPropertyKey("Tags"), findPropertyKey(kDateModifiedKey)};
    const char* texts[] = {"a", "B", "c", "ä", "Straße", "x y"};
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 400; ++step) {
            const int32_t items = storage().items.size();
            const int32_t item = items ? pick(items) : 0;
            const int op = pick(8);
            switch (op) {
            case 0: newItem("u" + std::to_string(pick(40))); break;
            case 1: if (items) setItemProperty(item, keys[1], Value(texts[pick(6)])); break;
            case 2: if (items) setItemProperty(item, keys[2], Value(pick(5))); break;
            case 3: {
                StringList list;
                for (int k = pick(4); k > 0; --k)
                    list.push_back(texts[pick(6)]);
                if (items) setItemProperty(item, keys[3], Value(list));
                break;
            }
            case 4: if (items) setItemProperty(item, keys[4], Value(DateTime{pick(3)})); break;
            case 5: if (items) addItemAttribute(item, texts[pick(6)]); break;
            case 6: if (items) removeItemAttribute(item, texts[pick(6)]); break;
            case 7: if (items) { if (pick(3) == 0) removeItem(item); else removeItemProperty(item, keys[pick(5)]); } break;
            }
        }
        expectInvariants(storage());
    }
    // The same state after a commit and a reopen.
    OVN::DB::Database::instance().close();
    ASSERT_FALSE(open());
    expectInvariants(storage());
}

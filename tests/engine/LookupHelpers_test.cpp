#include "engine/tools/LookupHelpers.h"

#include "platform/MemoryStorage.h"
#include "platform/Stream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "support/ComponentFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>
#include <vector>

namespace {

using namespace vt_test;
using OVN::XML::Document;
using OVN::XML::Node;

bool parse(Document& doc, const std::string& text)
{
    OVN::GP::MemoryStorage storage;
    std::string copy = text;
    storage.openBuffer(1, copy.data(), copy.size());
    OVN::GP::Stream stream(&storage);
    return doc.read(stream, static_cast<uint32_t>(copy.size()));
}

class LookupXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

// A rack of units, a split-like container holding two children, then a last unit.
class PositionsTest : public ::testing::Test {
protected:
    void SetUp() override { FakeRoot::installLookup(); }
    void TearDown() override { FakeRoot::removeLookup(); }

    TestUnit& add(DB::ComponentContainer& list, std::unique_ptr<TestUnit> unit)
    {
        root.adopt(unit.get());
        unit->attachToRack(&rack);
        if (&list != &rack)
            unit->setParentContainer(&list);
        unit->configure();
        list.append(unit.get(), false);
        units.push_back(std::move(unit));
        return *units.back();
    }

    FakeRoot root;
    DB::Rack& rack = root.sound.rack();
    std::vector<std::unique_ptr<TestUnit>> units;
};

TEST_F(PositionsTest, ContainerUnitIsNumberedBeforeItsChildrenAndTheyBeforeItsNextSibling)
{
    TestUnit& first = add(rack, std::make_unique<TestUnit>());
    auto splitOwned = std::make_unique<TestContainer>();
    TestContainer* split = splitOwned.get();
    add(rack, std::move(splitOwned));
    TestUnit& inner1 = add(*split, std::make_unique<TestUnit>());
    TestUnit& inner2 = add(*split, std::make_unique<TestUnit>());
    TestUnit& last = add(rack, std::make_unique<TestUnit>());

    const DB::ComponentPositionMap positions = DB::componentPositions(rack);
    EXPECT_EQ(positions.size(), 5u);
    EXPECT_EQ(positions.at(&first), 0);
    EXPECT_EQ(positions.at(split), 1);
    EXPECT_EQ(positions.at(&inner1), 2);
    EXPECT_EQ(positions.at(&inner2), 3);
    EXPECT_EQ(positions.at(&last), 4);

    // The ordering sorts a shuffled list into rack order.
    std::vector<const COMP::Component*> list{&last, &inner2, split, &first, &inner1};
    std::sort(list.begin(), list.end(), [&](auto* a, auto* b) { return DB::isBeforeInPositions(positions, a, b); });
    EXPECT_EQ(list, (std::vector<const COMP::Component*>{&first, split, &inner1, &inner2, &last}));
    EXPECT_FALSE(DB::isBeforeInPositions(positions, &first, &first));

    // Numbering a container's own list starts at 0 there.
    const DB::ComponentPositionMap inside = DB::componentPositions(*split);
    EXPECT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside.at(&inner1), 0);
}

TEST_F(LookupXml, ChildAndDescendantSearch)
{
    Document doc;
    ASSERT_TRUE(parse(doc, "<root><paramX id='1'/><param id='2'><deep id='3'/></param>"
                           "<other><param id='4'/></other></root>"));
    Node root;
    ASSERT_TRUE(doc.getRoot(root));

    struct Case {
        const char* name;
        bool child;       // findChildElement from root, else findDescendantElement from root
        const char* id;   // expected "id", null when nothing is found
    };
    const Case cases[] = {
        {"param", true, "2"},       // "paramX" only begins with the name: not a match
        {"paramX", true, "1"},
        {"para", true, nullptr},
        {"deep", true, nullptr},    // a grandchild is no child
        {"deep", false, "3"},
        {"root", false, nullptr},   // never reported: start is root and root has no "id"
        {"param", false, "2"},      // document order: the first in pre-order
        {"missing", false, nullptr},
    };
    for (const Case& c : cases) {
        Node found;
        const bool ok = c.child ? OVN::GP::XML::findChildElement(c.name, root, found)
                                : OVN::GP::XML::findDescendantElement(root, c.name, found);
        if (std::string(c.name) == "root") {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(found.hasName("root"));
            continue;
        }
        EXPECT_EQ(ok, c.id != nullptr) << c.name;
        if (c.id != nullptr) {
            EXPECT_EQ(found.attribute("id"), c.id) << c.name;
        }
    }
}

TEST_F(LookupXml, DescendantSearchCoversFollowingSiblingsButNeverClimbsAbove)
{
    Document doc;
    ASSERT_TRUE(parse(doc, "<root><a><x id='1'/></a><b><y id='2'/></b><c/></root><!-- end -->"));
    Node root;
    ASSERT_TRUE(doc.getRoot(root));
    Node a = root;
    ASSERT_TRUE(a.toFirstChildElement());
    Node b = a;
    ASSERT_TRUE(b.toNextElement());

    Node found;
    ASSERT_TRUE(OVN::GP::XML::findDescendantElement(a, "y", found)); // in a following sibling's subtree
    EXPECT_EQ(found.attribute("id"), "2");
    ASSERT_TRUE(OVN::GP::XML::findDescendantElement(a, "c", found));
    EXPECT_TRUE(found.hasName("c"));
    // Starting at b, a's subtree lies before it and root above it.
    EXPECT_FALSE(OVN::GP::XML::findDescendantElement(b, "x", found));
    EXPECT_FALSE(OVN::GP::XML::findDescendantElement(b, "root", found));
    EXPECT_FALSE(OVN::GP::XML::findDescendantElement(Node(), "x", found));
}

TEST_F(LookupXml, DeepAndWideDocumentsAreSearchedWithoutRecursion)
{
    std::string deep;
    const int levels = 5000;
    for (int i = 0; i < levels; ++i)
        deep += "<d>";
    deep += "<leaf/>";
    for (int i = 0; i < levels; ++i)
        deep += "</d>";
    std::string wide = "<w>";
    for (int i = 0; i < 20000; ++i)
        wide += "<s/>";
    wide += "<leaf/></w>";
    for (const std::string& text : {deep, wide}) {
        Document doc;
        ASSERT_TRUE(parse(doc, text));
        Node root, found;
        ASSERT_TRUE(doc.getRoot(root));
        EXPECT_TRUE(OVN::GP::XML::findDescendantElement(root, "leaf", found));
        EXPECT_FALSE(OVN::GP::XML::findDescendantElement(root, "none", found));
    }
}

TEST(LookupText, Utf8ToPathRemovesOneTrailingSeparator)
{
    struct Case {
        const char* text;
        std::u16string path;
    };
    const Case cases[] = {
        {"/home/user/Presets/", u"/home/user/Presets"},
        {"C:\\Presets\\", u"C:\\Presets"},
        {"/", u""},
        {"\\", u""},
        {"dir//", u"dir/"},
        {"dir\\/", u"dir\\"},
        {"", u""},
        {"plain", u"plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e/", u"Gr\u00FC\u00DFe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OVN::GP::utf8ToPath(c.text), c.path) << c.text;
    EXPECT_THROW(OVN::GP::utf8ToPath("bad\xC3"), std::system_error);
}

TEST(LookupText, PackFirstTwoWideChars)
{
    struct Case {
        const char* text;
        uint32_t packed;
    };
    const Case cases[] = {
        {"AB", 0x00410042u},
        {"ABC", 0x00410042u},
        {"A", 0x00410000u},
        {"", 0u},
        {"\xC3\xA4" "b", 0x00E40062u},            // a two-byte UTF-8 character is one unit
        {"\xF0\x9F\x8E\xB8", 0xD83CDFB8u},        // outside the BMP: its surrogate pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(OVN::GP::packFirstTwoWideChars(c.text), c.packed) << c.text;
}

} // namespace

#include "support/ContainerTestSupport.h"

#include "sound/container/RepositoryFactory.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/generic/GenericItem.h"

#include "platform/MemoryStream.h"
#include "platform/Version.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <sstream>

namespace OVN::SOUND {
namespace {

using namespace test;

// A stored plain item with the given frame chain (outermost first, base item last) and child
// records, built by hand from the layout.
Bytes storedItem(const std::vector<std::pair<uint32_t, Bytes>>& outerFrames, const std::vector<Bytes>& children,
                 uint32_t childKind = kKindItem)
{
    Bytes frame;
    putU64(frame, 24);
    putU32(frame, kDomainId);
    putU32(frame, kKindItem);
    putU32(frame, 1);
    putU32(frame, 1);
    for (auto it = outerFrames.rbegin(); it != outerFrames.rend(); ++it) {
        Bytes outer;
        putU64(outer, 20 + frame.size() + it->second.size());
        putU32(outer, kDomainId);
        putU32(outer, it->first);
        putU32(outer, 3);
        outer.insert(outer.end(), frame.begin(), frame.end());
        outer.insert(outer.end(), it->second.begin(), it->second.end());
        frame = outer;
    }
    Bytes record;
    putU64(record, 0);
    putU32(record, 1);
    putU32(record, kItemMagic);
    putU32(record, 1);
    putU32(record, 0);
    for (uint8_t i = 0; i < 16; ++i)
        record.push_back(uint8_t(0xA0 + i));
    record.insert(record.end(), frame.begin(), frame.end());
    putU32(record, 1);
    putU32(record, uint32_t(children.size()));
    uint32_t key = 0;
    for (const Bytes& child : children) {
        putU32(record, key++);
        putU32(record, kDomainId);
        putU32(record, childKind);
        record.insert(record.end(), child.begin(), child.end());
    }
    setU64At(record, 0, record.size());
    return record;
}

TEST(ItemTree, PlainItemIs72BytesWithPatchedLengths)
{
    Item item;
    const Bytes bytes = writeTree(item);
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(u64At(bytes, 0), 72u);
    EXPECT_EQ(u32At(bytes, 8), 1u);
    EXPECT_EQ(u32At(bytes, 12), kItemMagic);
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 16), (Bytes{'h', 's', 'v', 'o'}));
    EXPECT_EQ(u32At(bytes, 16), 1u);
    EXPECT_EQ(u32At(bytes, 20), 0u);
    EXPECT_EQ(u64At(bytes, 40), 24u);
    EXPECT_EQ(Bytes(bytes.begin() + 48, bytes.begin() + 52), (Bytes{'D', 'S', 'V', 'O'}));
    EXPECT_EQ(u32At(bytes, 52), 1u);
    EXPECT_EQ(u32At(bytes, 56), 1u);
    EXPECT_EQ(u32At(bytes, 60), 1u);
    EXPECT_EQ(u32At(bytes, 64), 1u);
    EXPECT_EQ(u32At(bytes, 68), 0u);
}

TEST(ItemTree, PythonReaderAgreesOnLayoutAndIdentity)
{
    Item root;
    Item* a = root.createChild(kKindItem, kDomainId);
    root.createChild(kKindItem, kDomainId);
    a->createChild(kKindItem, kDomainId);
    const Bytes bytes = writeTree(root);
    EXPECT_EQ(u64At(bytes, 0), bytes.size());

    std::ostringstream expected;
    auto line = [&](int depth, const Item& item) {
        expected << std::string(size_t(depth) * 2, ' ') << "item id=" << item.id().toUuid().toString()
                 << " record=" << writeTree(const_cast<Item&>(item)).size()
                 << " frames=1:24:1 content=1 listversion=1 children=" << item.getChildCount() << "\n";
    };
    line(0, root);
    expected << "  child key=0 domain=4f565344 kind=1\n";
    line(2, *a);
    expected << "      child key=0 domain=4f565344 kind=1\n";
    line(4, *a->childAt(0));
    expected << "  child key=1 domain=4f565344 kind=1\n";
    line(2, *root.childAt(1));
    EXPECT_EQ(runPythonDump(bytes, "tree"), expected.str());
}

TEST(ItemTree, IdentityIsVersion4InGuidFieldLayout)
{
    const ItemId id = ItemId::createRandom();
    EXPECT_EQ(id.data3 >> 12, 4);
    EXPECT_EQ(id.data4[0] >> 6, 2);
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 16, 1.0f);
    id.write(stream);
    const Bytes bytes(stream.memory().data(), stream.memory().data() + 16);
    EXPECT_EQ(runPythonDump(bytes, "fields 0 guid"), id.toUuid().toString() + "\nend=16\n");

    ItemId fixed;
    fixed.data1 = 1;
    fixed.data2 = 2;
    fixed.data3 = 3;
    fixed.data4 = {4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(fixed.toText(), "1 2 3 4 5 6 7 8 9 10 11");
}

TEST(ItemTree, RoundTripKeepsIdentitiesKeysAndOrder)
{
    Item root;
    ASSERT_NE(root.createChildWithKey(kKindItem, kDomainId, 7), nullptr);
    root.createChild(kKindItem, kDomainId);
    const Bytes bytes = writeTree(root);

    Item copy;
    ASSERT_EQ(readTree(copy, bytes).code(), 0u);
    EXPECT_EQ(copy.id(), root.id());
    ASSERT_EQ(copy.getChildCount(), 2u);
    EXPECT_EQ(copy.children().at(0).key, 7u);
    EXPECT_EQ(copy.children().at(1).key, 1u);
    EXPECT_EQ(copy.childAt(1)->parent(), &copy);
    EXPECT_EQ(writeTree(copy), bytes);
}

TEST(ItemTree, RepeatedChildKeyKeepsTheFirstChild)
{
    Item a, b;
    Bytes first = writeTree(a), second = writeTree(b);
    Bytes stored = storedItem({}, {first, second});
    // Both children under key 0.
    setU32At(stored, 72, 0);
    setU32At(stored, 72 + 12 + first.size(), 0);
    Item root;
    ASSERT_EQ(readTree(root, stored).code(), 0u);
    ASSERT_EQ(root.getChildCount(), 1u);
    EXPECT_EQ(root.childAt(0)->id(), a.id());
}

TEST(ItemTree, StatusCodesOfDamagedRecords)
{
    Item plain;
    const Bytes good = writeTree(plain);
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        uint32_t status;
    };
    const Case cases[] = {
        {"magic", 12, 0x12345678, Status::kNotAnItem},
        {"content word", 60, 2, Status::kBadVersion},
        {"child list version", 64, 2, Status::kBadVersion},
        {"child count beyond the bytes", 68, 1000, Status::kBadLength},
        {"record length below a record", 0, 40, Status::kBadLength},
        {"record length beyond the stream", 0, 1000, Status::kBadLength},
        {"frame length over the child list", 40, 40, Status::kBadLength},
        {"frame length below the base frame", 40, 20, Status::kBadLength},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        setU32At(bad, c.offset, c.value);
        Item item;
        EXPECT_EQ(readTree(item, bad).code(), c.status) << c.name;
    }
    Item item;
    EXPECT_EQ(readTree(item, Bytes(good.begin(), good.begin() + 50)).code(), Status::kBadLength);
    EXPECT_EQ(readTree(item, Bytes()).code(), Status::kNotAnItem);
}

TEST(ItemTree, UnderReadFrameIsPassedOverAndOverReadIsAnError)
{
    Item childItem;
    const Bytes child = writeTree(childItem);
    // A base frame four bytes longer than the base item reads: the reader must continue at the
    // frame's end, where the child list stands.
    Bytes stored = storedItem({}, {child});
    Bytes longer(stored.begin(), stored.begin() + 64);
    putU32(longer, 0xDEADBEEF);
    longer.insert(longer.end(), stored.begin() + 64, stored.end());
    setU64At(longer, 40, 28);
    setU64At(longer, 0, longer.size());
    Item root;
    ASSERT_EQ(readTree(root, longer).code(), 0u);
    ASSERT_EQ(root.getChildCount(), 1u);
    EXPECT_EQ(root.childAt(0)->id(), childItem.id());
}

TEST(ItemTree, FailedChildEmptiesTheList)
{
    Item good;
    Bytes bad = writeTree(good);
    setU32At(bad, 60, 5); // content word of the second child
    Bytes stored = storedItem({}, {writeTree(good), bad});
    Item root;
    root.createChild(kKindItem, kDomainId);
    EXPECT_EQ(readTree(root, stored).code(), Status::kBadVersion);
    EXPECT_EQ(root.getChildCount(), 0u);
}

TEST(ItemTree, NestingBeyondTheCapIsRefused)
{
    // Built by hand, innermost first, because the writer refuses such a tree as well.
    Bytes nested = storedItem({}, {});
    for (uint32_t depth = 1; depth < kMaxNestingDepth + 5; ++depth)
        nested = storedItem({}, {nested});
    Item root;
    EXPECT_EQ(readTree(root, nested).code(), Status::kTooDeep);
    EXPECT_EQ(root.getChildCount(), 0u);

    Item deep;
    Item* tip = &deep;
    for (uint32_t depth = 1; depth < kMaxNestingDepth; ++depth)
        tip = tip->createChild(kKindItem, kDomainId);
    Status status;
    const Bytes atCap = writeTree(deep, &status);
    EXPECT_EQ(status.code(), 0u);
    Item back;
    EXPECT_EQ(readTree(back, atCap).code(), 0u);
    tip->createChild(kKindItem, kDomainId);
    writeTree(deep, &status);
    EXPECT_EQ(status.code(), Status::kTooDeep);
}

TEST(ItemTree, DepthLimitPassesOverChildLists)
{
    Item root;
    root.createChild(kKindItem, kDomainId)->createChild(kKindItem, kDomainId);
    const Bytes bytes = writeTree(root);

    Item limited;
    limited.createChild(kKindItem, kDomainId); // as if made by a constructor
    ReadContext context;
    context.depthLimit = 1;
    EXPECT_EQ(readTree(limited, bytes, context).code(), Status::kPartial);
    EXPECT_EQ(limited.getChildCount(), 1u);
    EXPECT_NE(limited.childAt(0)->id(), root.childAt(0)->id());
    EXPECT_EQ(context.depth, 0u);

    Item two;
    ReadContext context2;
    context2.depthLimit = 2;
    // The passed-over list lies below the root: the child list reader reports plain success.
    EXPECT_EQ(readTree(two, bytes, context2).code(), 0u);
    ASSERT_EQ(two.getChildCount(), 1u);
    EXPECT_EQ(two.childAt(0)->getChildCount(), 0u);
}

TEST(ItemTree, SkippedPayloadsAreRecordedLoadedLaterAndNotWritable)
{
    Item root;
    root.createChild(kKindItem, kDomainId)->createChild(kKindItem, kDomainId);
    const Bytes bytes = writeTree(root);

    Item read;
    ReadContext context;
    context.filterMode = ReadContext::kReadOnlyListed; // with an empty list: skips everything
    ASSERT_EQ(readTree(read, bytes, context).code(), 0u);
    EXPECT_FALSE(read.isPayloadLoaded());
    ASSERT_EQ(read.getChildCount(), 1u);
    EXPECT_FALSE(read.childAt(0)->childAt(0)->isPayloadLoaded());
    EXPECT_EQ(context.deferredItems()->size(), 3u);
    EXPECT_EQ(context.deferredItems()->at(&read).position, 40u);
    EXPECT_EQ(context.deferredItems()->at(&read).skippedLength, 4u);

    Status status;
    writeTree(read, &status);
    EXPECT_EQ(status.code(), Status::kNotLoaded);

    GP::MemoryStream stream;
    Bytes copy = bytes;
    stream.memory().openBuffer(GP::kModeRead, copy.data(), copy.size());
    context.filterMode = ReadContext::kReadAll;
    // One level: the root and its child, not the grandchild.
    EXPECT_EQ(read.loadDeferred(stream, context, 1).code(), 0u);
    EXPECT_TRUE(read.isPayloadLoaded());
    EXPECT_TRUE(read.childAt(0)->isPayloadLoaded());
    EXPECT_FALSE(read.childAt(0)->childAt(0)->isPayloadLoaded());
    EXPECT_EQ(read.loadDeferred(stream, context, 5).code(), 0u);
    EXPECT_EQ(writeTree(read), bytes);

    // An unloaded item that the map does not know.
    Item stray;
    stray.setPayloadNotLoaded(true);
    EXPECT_EQ(stray.loadDeferred(stream, context, 0).code(), Status::kNoDeferredEntry);
    // A failure below is reported to the caller.
    read.childAt(0)->childAt(0)->setPayloadNotLoaded(true);
    context.deferredItems()->erase(read.childAt(0)->childAt(0));
    EXPECT_EQ(read.loadDeferred(stream, context, 5).code(), Status::kNoDeferredEntry);
}

TEST(ItemTree, ReadContextWithAGivenMapLeavesItIntact)
{
    DeferredItemMap map;
    Item dummy;
    map[&dummy] = DeferredItem{};
    {
        ReadContext context(&map);
        EXPECT_EQ(context.deferredItems(), &map);
    }
    EXPECT_EQ(map.size(), 1u);
}

TEST(ItemTree, UnknownKindsBecomeGenericItemsAndWriteBackUnchanged)
{
    Bytes fields119;
    putU32(fields119, 1);
    putU32(fields119, 0xCAFEBABE);
    Bytes fieldsOuter = {1, 2, 3};
    const Bytes unknownChild = storedItem({{119, fields119}}, {});
    const Bytes twoOuter = storedItem({{0x9999, fieldsOuter}, {119, fields119}}, {});
    const Bytes foreignDomain = [&] {
        Bytes b = storedItem({{5, {}}}, {});
        setU32At(b, 48, 0x11111111);
        return b;
    }();
    struct Case {
        const char* name;
        Bytes child;
        uint32_t kind;
        uint32_t domain;
        uint32_t kept;
    };
    const Case cases[] = {
        {"kind 119 over the base", unknownChild, 119, kDomainId, 8},
        {"two outer frames", twoOuter, 0x9999, kDomainId, 11},
        {"foreign domain", foreignDomain, 5, 0x11111111, 0},
    };
    for (const Case& c : cases) {
        Bytes stored = storedItem({}, {c.child}, c.kind);
        setU32At(stored, 76, c.domain); // the child entry's domain
        Item root;
        ASSERT_EQ(readTree(root, stored).code(), 0u) << c.name;
        ASSERT_EQ(root.getChildCount(), 1u) << c.name;
        Item* child = root.childAt(0);
        EXPECT_STREQ(child->getTypeName(), "GenericItem") << c.name;
        EXPECT_EQ(child->getKindId(), u32At(c.child, 52)) << c.name;
        EXPECT_TRUE(child->isKindOf(kKindItem, kDomainId)) << c.name;
        PropertyList list;
        child->getProperties(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.at(0), (PropertyList::Pair{"generic-item-size", std::to_string(c.kept)})) << c.name;
        EXPECT_EQ(writeTree(root), stored) << c.name;
        // A clone writes the same frames and kept bytes.
        std::unique_ptr<Item> clone = child->clone();
        Bytes cloneBytes = writeTree(*clone);
        Bytes original = writeTree(*child);
        EXPECT_EQ(Bytes(cloneBytes.begin() + 40, cloneBytes.end()), Bytes(original.begin() + 40, original.end()));
    }
    const ItemFrameList none;
    EXPECT_STREQ(RepositoryFactory::instance().createGenericItem(none)->getTypeName(), "GenericItem");
}

TEST(ItemTree, GenericItemRejectsOuterFramesSmallerThanTheirContent)
{
    Bytes child = storedItem({{119, {1, 2, 3, 4}}}, {});
    setU64At(child, 40, 30); // the 119 frame claims less than the base frame it holds
    const Bytes stored = storedItem({}, {child}, 119);
    Item root;
    EXPECT_EQ(readTree(root, stored).code(), Status::kBadLength);
}

TEST(ItemChildren, AutomaticKeysAndExplicitKeys)
{
    Item item;
    for (uint32_t key : {0u, 1u, 3u})
        ASSERT_NE(item.createChildWithKey(kKindItem, kDomainId, key), nullptr);
    std::unique_ptr<Item> next = make(kKindItem);
    ASSERT_TRUE(item.addChild(next));
    EXPECT_EQ(item.children().at(3).key, 4u);

    Item single;
    single.createChildWithKey(kKindItem, kDomainId, 5);
    Item* added = single.createChild(kKindItem, kDomainId);
    uint32_t key = 0;
    ASSERT_TRUE(single.keyOf(added, key));
    EXPECT_EQ(key, 1u);

    EXPECT_EQ(single.createChildWithKey(kKindItem, kDomainId, 5), nullptr);
    EXPECT_EQ(single.getChildCount(), 2u);
    EXPECT_NE(single.createChildWithKey(kKindItem, kDomainId, 9), nullptr);
    EXPECT_EQ(single.createChild(105, kDomainId), nullptr);
    std::unique_ptr<Item> empty;
    EXPECT_FALSE(single.addChild(empty));
    EXPECT_EQ(single.childAt(3), nullptr);
}

TEST(ItemChildren, SetParentMovesKeepingTheKey)
{
    Item a, b;
    Item* child = a.createChildWithKey(kKindItem, kDomainId, 42);
    ASSERT_TRUE(child->setParent(&b));
    EXPECT_EQ(a.getChildCount(), 0u);
    uint32_t key = 0;
    ASSERT_TRUE(b.keyOf(child, key));
    EXPECT_EQ(key, 42u);
    EXPECT_EQ(child->parent(), &b);

    // A clash refuses the move and the item stays where it was.
    a.createChildWithKey(kKindItem, kDomainId, 42);
    EXPECT_FALSE(child->setParent(&a));
    EXPECT_EQ(child->parent(), &b);
    EXPECT_EQ(b.getChildCount(), 1u);

    // Detaching hands the item to the caller.
    ASSERT_TRUE(child->setParent(nullptr));
    std::unique_ptr<Item> owned(child);
    EXPECT_EQ(owned->parent(), nullptr);
    EXPECT_EQ(b.getChildCount(), 0u);
}

TEST(ItemChildren, CloneDrawsNewIdentitiesAndHasNoParent)
{
    Item root;
    Item* child = root.createChild(kKindItem, kDomainId);
    child->createChildWithKey(kKindItem, kDomainId, 8);
    std::unique_ptr<Item> copy = child->clone();
    EXPECT_NE(copy->id(), child->id());
    EXPECT_EQ(copy->parent(), nullptr);
    ASSERT_EQ(copy->getChildCount(), 1u);
    EXPECT_EQ(copy->children().at(0).key, 8u);
    EXPECT_NE(copy->childAt(0)->id(), child->childAt(0)->id());
    EXPECT_EQ(copy->childAt(0)->parent(), copy.get());
}

TEST(PropertyList, FirstPairWinsAndNumbersParse)
{
    PropertyList list;
    list.appendText("key", "first");
    list.appendText("key", "second");
    list.appendUInt64("big", 18446744073709551615ull);
    list.appendUInt32("n", 42);
    list.appendCText("c", "text");
    list.appendText("bad", "x1");
    list.appendText("spaced", "  17");
    std::string text;
    ASSERT_TRUE(list.findText("key", text));
    EXPECT_EQ(text, "first");
    EXPECT_FALSE(list.findText("missing", text));
    EXPECT_EQ(list.at(2).second, "18446744073709551615");
    uint32_t n = 7;
    EXPECT_TRUE(list.findUInt32("n", n));
    EXPECT_EQ(n, 42u);
    EXPECT_TRUE(list.findUInt32("bad", n));
    EXPECT_EQ(n, 42u);
    EXPECT_TRUE(list.findUInt32("spaced", n));
    EXPECT_EQ(n, 17u);
    EXPECT_FALSE(list.findUInt32("missing", n));
}

TEST(SoundLibrary, SecondInitialisationEndsTheProcess)
{
    EXPECT_EXIT(Init_SOUND(1, GP::Version(7, 0, 2), nullptr), ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace OVN::SOUND

#include "support/ContainerTestSupport.h"

#include "sound/container/RepositoryFactory.h"
#include "sound/container/catalog/Bank.h"
#include "sound/container/catalog/Preset.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/generic/GenericItem.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

// Wraps the outermost frame of a stored item in one more frame (kind, domain, own bytes).
Bytes wrapped(const Bytes& record, uint32_t kind, uint32_t domain, const Bytes& own)
{
    const uint64_t inner = u64At(record, 40);
    Bytes out(record.begin(), record.begin() + 40);
    putU64(out, 20 + inner + own.size());
    putU32(out, domain);
    putU32(out, kind);
    putU32(out, 4);
    out.insert(out.end(), record.begin() + 40, record.begin() + 40 + long(inner));
    out.insert(out.end(), own.begin(), own.end());
    out.insert(out.end(), record.begin() + 40 + long(inner), record.end());
    setU64At(out, 0, out.size());
    return out;
}

// A parent (plain item) whose only child is the given record under the given list entry.
Bytes parentOf(const Bytes& child, uint32_t kind, uint32_t domain)
{
    Item parent;
    Bytes out = writeTree(parent);
    out.resize(out.size() - 4);
    putU32(out, 1);
    putU32(out, 0);
    putU32(out, domain);
    putU32(out, kind);
    out.insert(out.end(), child.begin(), child.end());
    setU64At(out, 0, out.size());
    return out;
}

TEST(GenericItem, KnownClassIsChosenByTheFixedOrder)
{
    const struct {
        std::vector<uint32_t> kinds;
        const char* typeName;
    } cases[] = {
        {{}, "GenericItem"},
        {{300, 101, 106, 1}, "GenericPreset"},
        {{300, 114, 104, 1}, "GenericBinaryChunkItem"},
        {{300, 122, 106, 1}, "GenericRetainedBase"},
        {{300, 118, 106, 1}, "GenericRetainedBase"},
        {{300, 117, 115, 1}, "GenericSubtreeItem"},
        {{300, 116, 115, 1}, "GenericSubtreeItem"},
        {{300, 123, 1}, "GenericModuleBank"},
        {{300, 1}, "GenericItem"},
    };
    for (const auto& c : cases) {
        ItemFrameList frames;
        for (uint32_t kind : c.kinds)
            frames.push_back({0, kDomainId, kind, 1});
        EXPECT_STREQ(RepositoryFactory::instance().createGenericItem(frames)->getTypeName(), c.typeName);
    }
    // A known kind in a foreign domain does not count.
    ItemFrameList foreign{{0, 0x1234, 101, 1}, {0, kDomainId, 1, 1}};
    EXPECT_STREQ(RepositoryFactory::instance().createGenericItem(foreign)->getTypeName(), "GenericItem");
}

TEST(GenericItem, UnknownSubclassOfAPresetIsReadAsAPreset)
{
    Preset preset;
    preset.setAuthoringAppId(77);
    const Bytes child = wrapped(writeTree(preset), 300, kDomainId, {0xA, 0xB});
    const Bytes stored = parentOf(child, 300, kDomainId);
    Item parent;
    ASSERT_EQ(readTree(parent, stored).code(), 0u);
    Item* item = parent.childAt(0);
    auto* generic = dynamic_cast<GenericItem<Preset>*>(item);
    ASSERT_NE(generic, nullptr);
    for (uint32_t kind : {300u, 101u, 106u, 1u})
        EXPECT_TRUE(item->isKindOf(kind, kDomainId)) << kind;
    EXPECT_FALSE(item->isKindOf(122, kDomainId));
    EXPECT_EQ(generic->authoringAppId(), 77u);
    EXPECT_EQ(generic->keptBytes(), (Bytes{0xA, 0xB}));
    EXPECT_EQ(generic->getChildCount(), 3u); // the stored children, read as for any preset
    EXPECT_EQ(writeTree(parent), stored);
    PropertyList list;
    item->getProperties(list);
    EXPECT_EQ(list.at(0), (PropertyList::Pair{"generic-item-size", "2"}));
    EXPECT_EQ(list.at(1).first, "ovn_factory_flag");
}

TEST(GenericItem, ForeignDomainWithAKnownBase)
{
    BinaryChunkItem chunk;
    chunk.setData([](GP::Stream& s) { return s.writeUInt32(5) == 4; }, false);
    const Bytes child = wrapped(writeTree(chunk), 7, 0xABCD0123, {});
    const Bytes stored = parentOf(child, 7, 0xABCD0123);
    Item parent;
    ASSERT_EQ(readTree(parent, stored).code(), 0u);
    Item* item = parent.childAt(0);
    EXPECT_STREQ(item->getTypeName(), "GenericBinaryChunkItem");
    EXPECT_EQ(item->getDomainId(), 0xABCD0123u);
    EXPECT_TRUE(item->isKindOf(7, 0xABCD0123));
    EXPECT_TRUE(item->isKindOf(kKindBinaryChunkItem, kDomainId));
    EXPECT_EQ(writeTree(parent), stored);
}

TEST(GenericItem, OuterFrameLengthsFollowAChangedKnownPart)
{
    Bank bank;
    bank.setBankName("A");
    // Two outer frames without own fields.
    const Bytes child = wrapped(wrapped(writeTree(bank), 400, kDomainId, {}), 401, kDomainId, {});
    const Bytes stored = parentOf(child, 401, kDomainId);
    Item parent;
    ASSERT_EQ(readTree(parent, stored).code(), 0u);
    auto* generic = dynamic_cast<GenericItem<Bank>*>(parent.childAt(0));
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(generic->keptBytes().empty());
    generic->setBankName("A longer name");
    const Bytes changed = writeTree(*generic);
    const uint64_t bankFrame = u64At(writeTree(*[&] {
        auto b = std::make_unique<Bank>();
        b->setBankName("A longer name");
        return b;
    }()), 40);
    EXPECT_EQ(u64At(changed, 40), bankFrame + 40);
    EXPECT_EQ(u64At(changed, 60), bankFrame + 20);
    EXPECT_EQ(u64At(changed, 80), bankFrame);
    EXPECT_FALSE(runPythonDump(changed, "tree").empty());

    // A clone writes the same frames (its children have identities of their own).
    std::unique_ptr<Item> copy = generic->clone();
    const Bytes copied = writeTree(*copy);
    const long frames = 40 + long(u64At(changed, 40));
    EXPECT_EQ(Bytes(copied.begin() + 40, copied.begin() + frames), Bytes(changed.begin() + 40, changed.begin() + frames));
    EXPECT_NE(copy->id(), generic->id());
}

TEST(GenericItem, FailedKnownPartKeepsNothing)
{
    Bank bank;
    Bytes child = wrapped(writeTree(bank), 400, kDomainId, {1, 2, 3});
    // The bank's own version word (after both headers and the base frame).
    setU32At(child, 40 + 20 + 20 + 24, 5);
    Item parent;
    EXPECT_EQ(readTree(parent, parentOf(child, 400, kDomainId)).code(), Status::kBadVersion);
    EXPECT_EQ(parent.getChildCount(), 0u);
}

} // namespace
} // namespace OVN::SOUND

#include "support/ContainerTestSupport.h"

#include "sound/container/catalog/Preset.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/structure/AppSpecific.h"
#include "sound/container/structure/RepositoryRoot.h"
#include "sound/container/structure/Resources.h"
#include "sound/container/structure/RetainedSubtreeItem.h"
#include "sound/container/structure/SubtreeItem.h"

#include "sys/fastlz/FastLZ.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

// Offsets in a SubtreeItem record: class header at 40, base frame at 60, version word at 84,
// packed flag at 88, then the inner tree or the sizes.
constexpr size_t kPackedFlag = 88;
constexpr size_t kUnpackedSize = 89;
constexpr size_t kPackedSize = 93;
constexpr size_t kPackedBytes = 97;

std::string property(const Item& item, const std::string& key)
{
    PropertyList list;
    item.getProperties(list);
    std::string value;
    return list.findText(key, value) ? value : "<absent>";
}

TEST(SubtreeItem, FactoryMadeItemWritesItsEmptyInnerTreePacked)
{
    std::unique_ptr<Item> item = make(kKindSubtreeItem);
    const Bytes bytes = writeTree(*item);
    EXPECT_EQ(bytes.at(kPackedFlag), 1);
    EXPECT_EQ(u32At(bytes, kUnpackedSize), 72u);
    const uint32_t packedSize = u32At(bytes, kPackedSize);
    Bytes inner(72);
    ASSERT_EQ(fastlz_decompress(bytes.data() + kPackedBytes, int(packedSize), inner.data(), 72), 72);
    EXPECT_EQ(u64At(inner, 0), 72u);
    EXPECT_EQ(u32At(inner, 12), kItemMagic);
    EXPECT_EQ(inner, writeTree(static_cast<SubtreeItem*>(item.get())->innerRoot()));

    SubtreeItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(property(back, "num-hidden-items"), "0");
    EXPECT_FALSE(back.holdsPackedForm());
    EXPECT_EQ(writeTree(back), bytes);
}

TEST(SubtreeItem, PackedTreeIsUnpackedAndPackedAnew)
{
    SubtreeItem item;
    for (int i = 0; i < 3; ++i)
        item.innerRoot().createChild(kKindBinaryChunkItem, kDomainId);
    const Bytes bytes = writeTree(item);
    SubtreeItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(back.innerRoot().getChildCount(), 3u);
    EXPECT_EQ(property(back, "num-hidden-items"), "3");
    back.innerRoot().createChild(kKindItem, kDomainId);
    const Bytes again = writeTree(back);
    EXPECT_GT(u32At(again, kUnpackedSize), u32At(bytes, kUnpackedSize));
    SubtreeItem third;
    ASSERT_EQ(readTree(third, again).code(), 0u);
    EXPECT_EQ(third.innerRoot().getChildCount(), 4u);

    // Unpacked inline when not packed: a 72-byte inner record makes a 121-byte frame.
    SubtreeItem inline_;
    inline_.setPacked(false);
    EXPECT_EQ(u64At(writeTree(inline_), 40), 121u);
}

TEST(SubtreeItem, DamagedPackedForms)
{
    SubtreeItem item;
    item.innerRoot().createChild(kKindItem, kDomainId);
    const Bytes good = writeTree(item);
    const uint32_t unpacked = u32At(good, kUnpackedSize);
    const struct {
        const char* name;
        size_t offset;
        uint32_t value;
        uint32_t status;
    } cases[] = {
        {"unpacked size one more", kUnpackedSize, unpacked + 1, Status::kPackedSizeMismatch},
        {"unpacked size one less", kUnpackedSize, unpacked - 1, Status::kPackedSizeMismatch},
        {"unpacked size beyond what the bytes can give", kUnpackedSize, 0x7FFFFFFF, Status::kNotSupported},
        {"packed size beyond the stream", kPackedSize, 0x00FFFFFF, Status::kNotSupported},
        {"version word", 84, 2, Status::kBadVersion},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        setU32At(bad, c.offset, c.value);
        SubtreeItem back;
        EXPECT_EQ(readTree(back, bad).code(), c.status) << c.name;
        EXPECT_EQ(back.innerRoot().getChildCount(), 0u) << c.name;
    }
    // Packed bytes that are not FastLZ.
    Bytes garbage = good;
    for (size_t i = kPackedBytes; i < kPackedBytes + u32At(good, kPackedSize); ++i)
        garbage[i] = 0xFF;
    SubtreeItem back;
    EXPECT_EQ(readTree(back, garbage).code(), Status::kPackedSizeMismatch);
}

TEST(RetainedSubtreeItem, RetainedPackedFormIsWrittenBackUnchanged)
{
    RetainedSubtreeItem item;
    EXPECT_EQ(u64At(writeTree(item), 40), 146u);
    item.innerRoot().createChild(kKindPresetChunkItem, kDomainId);
    item.setPacked(true);
    item.setRetainedFlag(1);
    const Bytes bytes = writeTree(item);

    RetainedSubtreeItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_TRUE(back.holdsPackedForm());
    EXPECT_EQ(back.innerRoot().getChildCount(), 0u);
    EXPECT_EQ(writeTree(back), bytes);
    // A copy keeps the held form and writes the same content.
    std::unique_ptr<Item> copy = back.clone();
    const Bytes copied = writeTree(*copy);
    EXPECT_EQ(Bytes(copied.begin() + 40, copied.end()), Bytes(bytes.begin() + 40, bytes.end()));

    // Flag 0: unpacked into the inner root, not into the item's own children.
    item.setRetainedFlag(0);
    RetainedSubtreeItem unpacked;
    ASSERT_EQ(readTree(unpacked, writeTree(item)).code(), 0u);
    EXPECT_FALSE(unpacked.holdsPackedForm());
    EXPECT_EQ(unpacked.getChildCount(), 0u);
    EXPECT_EQ(unpacked.innerRoot().getChildCount(), 1u);
}

TEST(AppSpecific, OnlyTheOwningApplicationSeesTheItems)
{
    for (uint32_t appId : {1u, 5u}) {
        AppSpecific item;
        EXPECT_EQ(item.appId(), 1u);
        item.setAppId(appId);
        item.createChild(kKindItem, kDomainId);
        item.createChild(kKindBinaryChunkItem, kDomainId);
        const Bytes bytes = writeTree(item);
        // The stored child list of the item itself is empty.
        EXPECT_EQ(u32At(bytes, bytes.size() - 4), 0u);
        EXPECT_EQ(item.getChildCount(), appId == 1 ? 2u : 0u) << appId;

        AppSpecific back;
        ASSERT_EQ(readTree(back, bytes).code(), 0u);
        EXPECT_EQ(back.appId(), appId);
        EXPECT_EQ(back.appVersion().toString(4), "7.0.2.0");
        EXPECT_EQ(back.getChildCount(), appId == 1 ? 2u : 0u) << appId;
        EXPECT_EQ(property(back, "num-hidden-items"), appId == 1 ? "0" : "2") << appId;
        EXPECT_EQ(writeTree(back), bytes) << appId;
    }
}

TEST(Resources, ItemsAreFiledIntoTheirGroups)
{
    Resources resources;
    std::unique_ptr<Item> chunk = make(kKindBinaryChunkItem);
    std::unique_ptr<Item> plain = make(kKindItem);
    ASSERT_TRUE(resources.addChild(chunk));
    EXPECT_FALSE(resources.addChild(plain));
    EXPECT_EQ(property(resources, "num-generic-binaries"), "1");
    EXPECT_EQ(property(resources, "num-pictures"), "0");
    EXPECT_EQ(property(resources, "num-samples"), "0");
    EXPECT_EQ(u64At(writeTree(resources), 40), 48u);

    Resources back;
    ASSERT_EQ(readTree(back, writeTree(resources)).code(), 0u);
    EXPECT_EQ(back.childWithKey(Resources::kGenericBinariesKey)->getChildCount(), 1u);
    // Without the group, nothing is filed there.
    back.removeChild(back.childWithKey(Resources::kGenericBinariesKey));
    std::unique_ptr<Item> another = make(kKindBinaryChunkItem);
    EXPECT_FALSE(back.addChild(another));
    EXPECT_EQ(property(back, "num-generic-binaries"), "0");
}

TEST(RepositoryRoot, NewRootFrameAndProperties)
{
    RepositoryRoot root;
    const Bytes bytes = writeTree(root);
    EXPECT_EQ(u64At(bytes, 40), 150u);
    PropertyList list;
    root.getProperties(list);
    std::string value;
    const std::pair<const char*, const char*> expected[] = {
        {"ovnsound-major-version", "1"}, {"ovnsound-minor-version", "7"}, {"ovnsound-patch-version", "14"},
        {"repository-magic", "0"},       {"repository-version", "0"},     {"repository-type", "1"},
        {"referenced-repository", "0,000,,"},
    };
    for (const auto& [key, text] : expected) {
        ASSERT_TRUE(list.findText(key, value)) << key;
        EXPECT_EQ(value, text) << key;
    }
    EXPECT_FALSE(list.findText("referenced-item-uuid", value));

    // A root written by library 2.0.0 reports it but is written back with 1.7.14.
    Bytes newer = bytes;
    const size_t versionAt = 40 + 20 + 72 + 4;
    ASSERT_EQ(u32At(newer, versionAt), RepositoryRoot::kLibraryVersion);
    setU32At(newer, versionAt, 2u << 20);
    RepositoryRoot back;
    ASSERT_EQ(readTree(back, newer).code(), 0u);
    EXPECT_EQ(property(back, "ovnsound-major-version"), "2");
    EXPECT_EQ(writeTree(back), bytes);

    back.referencedItemId.data1 = 1;
    back.referencedRepository.number = 3;
    back.referencedRepository.productNumber = 5000;
    EXPECT_EQ(property(back, "referenced-item-uuid"), "1 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(property(back, "referenced-repository"), "3,0PK,,");
    std::unique_ptr<Item> copy = back.clone();
    EXPECT_EQ(property(*copy, "referenced-repository"), "0,000,,");
    EXPECT_EQ(property(*copy, "ovnsound-major-version"), "2");

    PropertyList typeless;
    typeless.appendText("repository-magic", "77");
    back.setProperties(typeless);
    EXPECT_EQ(back.repositoryMagic, 77u);
    EXPECT_EQ(back.repositoryType, 0u);
}

} // namespace
} // namespace OVN::SOUND

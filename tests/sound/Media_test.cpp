#include "support/ContainerTestSupport.h"

#include "sound/container/core/ItemTree.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/media/AudioSampleItem.h"
#include "sound/container/media/ExternalFileReference.h"
#include "sound/container/media/InternalResourceReferenceItem.h"
#include "sound/container/media/PictureItem.h"
#include "sound/container/structure/Resources.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

// Own fields of an item: after the record header, class header and base frame.
constexpr size_t kOwnFields = 84;

Bytes ownFields(const Bytes& record)
{
    const size_t frameEnd = 40 + size_t(u64At(record, 40));
    return Bytes(record.begin() + kOwnFields, record.begin() + long(frameEnd));
}

std::string property(const Item& item, const std::string& key)
{
    PropertyList list;
    item.getProperties(list);
    std::string value;
    return list.findText(key, value) ? value : "<absent>";
}

TEST(ReferenceItems, NewItemsWriteAndListTheirDefaults)
{
    InternalResourceReferenceItem internal;
    EXPECT_EQ(ownFields(writeTree(internal)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(property(internal, "resource-type"), "0");
    EXPECT_EQ(property(internal, "ref-id"), "4294967295");
    internal.resourceType = 0xFFFFFFFE;
    EXPECT_EQ(property(internal, "resource-type"), "-2");
    PropertyList list;
    list.appendText("resource-type", "12");
    list.appendText("ref-id", "junk");
    internal.setProperties(list);
    EXPECT_EQ(internal.resourceType, 12u);
    EXPECT_EQ(internal.refId, 0xFFFFFFFFu);

    ExternalFileReference external;
    EXPECT_EQ(property(external, "value"), "0,000,,");
    const Bytes bytes = writeTree(external);
    EXPECT_EQ(runPythonDump(bytes, "fields 84 \"u32 u32 u32 text16 text16 text16\""),
              "1\n1\n0\n''\n''\n'000'\nend=" + std::to_string(40 + u64At(bytes, 40)) + "\n");

    external.reference = {7, 4095, "Käse", "b"};
    const Bytes stored = writeTree(external);
    ExternalFileReference back;
    ASSERT_EQ(readTree(back, stored).code(), 0u);
    EXPECT_EQ(property(back, "value"), "7,fff,Käse,b");
    EXPECT_EQ(writeTree(back), stored);

    Bytes bad = stored;
    setU32At(bad, 88, 2); // reference record version
    EXPECT_EQ(readTree(back, bad).code(), Status::kNotSupported);
}

TEST(ReferenceItems, ProductNumberNeedsAStreamOpenForTheDirection)
{
    ExternalFileReference item;
    Bytes buffer(512);
    GP::MemoryStream readOnly;
    readOnly.memory().openBuffer(GP::kModeRead, buffer.data(), buffer.size());
    WriteContext context;
    EXPECT_EQ(writeItemTree(item, readOnly, context).code(), Status::kNotSupported);

    Bytes stored = writeTree(item);
    GP::MemoryStream writeOnly;
    writeOnly.memory().openBuffer(GP::kModeWrite, stored.data(), stored.size());
    ReadContext readContext;
    ExternalFileReference back;
    EXPECT_EQ(readItemTree(back, writeOnly, readContext).code(), Status::kNotSupported);
}

TEST(PictureItem, VersionsOfTheFileName)
{
    PictureItem picture;
    picture.pictureType = 3;
    picture.fileName = u"Bühne.png";
    ASSERT_TRUE(picture.setData([](GP::Stream& s) { return s.writeUInt32(0xAABBCCDD) == 4; }, false));
    EXPECT_TRUE(picture.isKindOf(kKindBinaryChunkItem, kDomainId));
    EXPECT_EQ(property(picture, "picture-type"), "3");
    EXPECT_EQ(property(picture, "filename"), "Bühne.png");
    EXPECT_EQ(property(picture, "binary-chunk-size"), "4");
    const Bytes bytes = writeTree(picture);
    // The picture frame holds the whole kind-104 frame, then version, type and name.
    const size_t inner = 60 + size_t(u64At(bytes, 60));
    EXPECT_EQ(u32At(bytes, 72), kKindBinaryChunkItem);
    EXPECT_EQ(runPythonDump(bytes, "fields " + std::to_string(inner) + " \"u32 u32 text8\""),
              "2\n3\n'Bühne.png'\nend=" + std::to_string(40 + u64At(bytes, 40)) + "\n");

    PictureItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(back.fileName, u"Bühne.png");
    EXPECT_EQ(writeTree(back), bytes);

    Bytes version0 = bytes;
    setU32At(version0, inner, 0);
    ASSERT_EQ(readTree(back, version0).code(), 0u);
    EXPECT_EQ(back.fileName, u"Bühne.png");

    Bytes version3 = bytes;
    setU32At(version3, inner, 3);
    PictureItem rejected;
    EXPECT_EQ(readTree(rejected, version3).code(), Status::kBadVersion);
    EXPECT_EQ(rejected.chunk().size(), 4u); // the chunk was read first

    // Version 1: the name as a stored file reference (here in its URL form).
    Bytes version1(bytes.begin(), bytes.begin() + long(inner));
    putU32(version1, 1);
    putU32(version1, 7);
    putU32(version1, 3); // reference version 3: one zero-terminated URL
    version1.push_back(1);
    version1.push_back(1);
    for (char c : std::string("file:///tmp/pic.png"))
        version1.push_back(uint8_t(c));
    version1.push_back(0);
    setU64At(version1, 40, version1.size() - 40);
    putU32(version1, 1);
    putU32(version1, 0);
    setU64At(version1, 0, version1.size());
    ASSERT_EQ(readTree(back, version1).code(), 0u);
    EXPECT_EQ(back.fileName, u"/tmp/pic.png");
    EXPECT_EQ(back.pictureType, 7u);
}

TEST(AudioSampleItem, SamplesRoundTripAndCopy)
{
    AudioSampleItem empty;
    EXPECT_EQ(property(empty, "num-samples"), "0");
    EXPECT_EQ(property(empty, "num-channels"), "0");
    EXPECT_EQ(ownFields(writeTree(empty)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    AudioSampleItem item;
    item.sampleRate = 48000;
    ASSERT_TRUE(item.block.allocate(2, 100));
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t f = 0; f < 100; ++f)
            item.block.channel(c)[f] = float(c) - float(f) / 64.0f;
    const Bytes bytes = writeTree(item);
    EXPECT_EQ(runPythonDump(bytes, "fields 84 \"u32 u32 u32 u32 u32 f32 f32\"").substr(0, 30),
              "1\n48000\n1\n100\n2\n0.0\n-0.015625\n");

    std::unique_ptr<Item> copy = item.clone();
    auto* clone = static_cast<AudioSampleItem*>(copy.get());
    ASSERT_EQ(clone->block.channelCount(), 2u);
    ASSERT_EQ(clone->block.frameCount(), 100u);
    EXPECT_EQ(clone->block.channel(1)[99], item.block.channel(1)[99]);

    AudioSampleItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(property(back, "sample-rate"), "48000");
    EXPECT_EQ(writeTree(back), bytes);
    EXPECT_FALSE(item.block.allocate(513, 1));
}

TEST(AudioSampleItem, DamagedBlocks)
{
    AudioSampleItem item;
    item.block.allocate(1, 4);
    const Bytes bytes = writeTree(item);
    const struct {
        const char* name;
        size_t offset;
        uint32_t value;
        uint32_t status;
        uint32_t channels;
    } cases[] = {
        {"block version 2", 92, 2, Status::kSuccess, 3},
        {"513 channels", 100, 513, Status::kNotSupported, 3},
        {"frames beyond the bytes", 96, 0x40000000, Status::kNotSupported, 3},
        {"frames times channels beyond the bytes", 100, 512, Status::kNotSupported, 3},
    };
    for (const auto& c : cases) {
        Bytes bad = bytes;
        setU32At(bad, c.offset, c.value);
        AudioSampleItem back;
        back.block.allocate(3, 2);
        EXPECT_EQ(readTree(back, bad).code(), c.status) << c.name;
        EXPECT_EQ(back.block.channelCount(), c.channels) << c.name;
    }
}

TEST(Resources, PicturesAndSamplesGoToTheirGroups)
{
    Resources resources;
    std::unique_ptr<Item> picture = make(kKindPictureItem), sample = make(kKindAudioSampleItem);
    ASSERT_TRUE(resources.addChild(picture));
    ASSERT_TRUE(resources.addChild(sample));
    EXPECT_EQ(property(resources, "num-pictures"), "1");
    EXPECT_EQ(property(resources, "num-generic-binaries"), "0");
    EXPECT_EQ(property(resources, "num-samples"), "1");

    // Stored without the picture group: the reader replaces the constructor's groups.
    Resources stored;
    stored.removeChild(stored.childWithKey(Resources::kPicturesKey));
    Resources back;
    ASSERT_EQ(readTree(back, writeTree(stored)).code(), 0u);
    std::unique_ptr<Item> another = make(kKindPictureItem);
    EXPECT_FALSE(back.addChild(another));
    EXPECT_EQ(property(back, "num-pictures"), "0");
}

} // namespace
} // namespace OVN::SOUND

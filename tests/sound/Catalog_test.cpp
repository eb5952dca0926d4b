#include "support/ContainerTestSupport.h"

#include "sound/container/catalog/Bank.h"
#include "sound/container/catalog/BankContainer.h"
#include "sound/container/catalog/Module.h"
#include "sound/container/catalog/ModuleBank.h"
#include "sound/container/catalog/Preset.h"
#include "sound/container/catalog/PresetContainer.h"
#include "sound/container/catalog/RetainedBase.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/structure/RetainedSubtreeItem.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

// Length of the outermost class frame of a record.
uint64_t frameLength(const Bytes& record)
{
    return u64At(record, 40);
}

BinaryChunk::Writer bytesWriter(Bytes bytes)
{
    return [bytes](GP::Stream& stream) { return stream.writeBytes(bytes.data(), bytes.size()) == bytes.size(); };
}

Bytes chunkContent(const std::function<bool(const BinaryChunk::Reader&)>& get)
{
    Bytes out;
    const bool ok = get([&](GP::Stream& stream, uint64_t size) {
        out.resize(size);
        return stream.storage()->read(out.data(), size) == size;
    });
    return ok ? out : Bytes{0xEE};
}

TEST(Catalog, FrameSizesOfNewItems)
{
    const struct {
        uint32_t kind;
        uint64_t frame;
    } cases[] = {
        {kKindBankContainer, 52}, {kKindBank, 52},    {kKindPresetContainer, 48}, {kKindModuleBank, 52},
        {kKindRetainedBase, 72},  {kKindPreset, 103}, {kKindModule, 126},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Item> item = make(c.kind);
        EXPECT_EQ(frameLength(writeTree(*item)), c.frame) << c.kind;
    }
    Preset preset;
    EXPECT_EQ(preset.authoringAppId(), 1u);
    EXPECT_EQ(preset.authoringAppVersion().toString(4), "7.0.2.0");
}

TEST(Catalog, EveryClassRoundTripsByteForByteAndThroughPython)
{
    BankContainer banks;
    Bank* bank = banks.createBank();
    ASSERT_NE(bank, nullptr);
    bank->setBankName("Leads ♫");
    Preset* preset = bank->createPreset();
    ASSERT_NE(preset, nullptr);
    ASSERT_TRUE(preset->setChunkData(bytesWriter({1, 2, 3}), false));
    std::unique_ptr<Item> modules = make(kKindModuleBank);
    static_cast<ModuleBank*>(modules.get())->setName("Amps");
    Item* module = modules->createChild(kKindModule, kDomainId);
    static_cast<Module*>(module)->setModuleTypeId(77);
    ASSERT_TRUE(static_cast<Module*>(module)->setChunkData(bytesWriter({9}), false));
    Item root;
    std::unique_ptr<Item> banksItem = banks.clone();
    ASSERT_TRUE(root.addChild(banksItem));
    ASSERT_TRUE(root.addChild(modules));

    const Bytes bytes = writeTree(root);
    const std::string tree = runPythonDump(bytes, "tree");
    ASSERT_FALSE(tree.empty());
    EXPECT_NE(tree.find("frames=101:103:1,106:52:1,1:24:1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("frames=122:126:1,106:72:1,1:24:1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("child key=100 domain=4f565344 kind=101"), std::string::npos) << tree;

    Item back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(writeTree(back), bytes);
    auto* readBank = dynamic_cast<Bank*>(back.childAt(0)->childAt(0));
    ASSERT_NE(readBank, nullptr);
    EXPECT_EQ(readBank->bankName(), "Leads ♫");
    auto* readPreset = dynamic_cast<Preset*>(readBank->childAt(0)->childAt(0));
    ASSERT_NE(readPreset, nullptr);
    EXPECT_EQ(chunkContent([&](auto& r) { return readPreset->getChunkData(r); }), (Bytes{1, 2, 3}));
    auto* readModule = dynamic_cast<Module*>(back.childAt(1)->childAt(0));
    ASSERT_NE(readModule, nullptr);
    EXPECT_EQ(readModule->moduleTypeId(), 77u);
    EXPECT_EQ(chunkContent([&](auto& r) { return readModule->getChunkData(r); }), (Bytes{9}));
}

TEST(Catalog, KeysOfBanksAndPresets)
{
    BankContainer banks;
    Bank* first = banks.createBank();
    Bank* second = banks.createBank();
    uint32_t key = 0;
    ASSERT_TRUE(banks.keyOf(first, key));
    EXPECT_EQ(key, 100u);
    ASSERT_TRUE(banks.keyOf(second, key));
    EXPECT_EQ(key, 101u);
    banks.removeChild(first);
    Bank* third = banks.createBank();
    ASSERT_TRUE(banks.keyOf(third, key));
    EXPECT_EQ(key, 100u);

    Item* container = third->childWithKey(0);
    ASSERT_NE(dynamic_cast<PresetContainer*>(container), nullptr);
    std::unique_ptr<Item> a = make(kKindPreset), b = make(kKindPreset);
    Item* aRaw = a.get();
    ASSERT_TRUE(third->addChild(a));
    ASSERT_TRUE(third->addChild(b));
    ASSERT_TRUE(container->keyOf(aRaw, key));
    EXPECT_EQ(key, 100u);
    EXPECT_EQ(static_cast<PresetContainer*>(container)->getPresetCount(), 2u);

    std::unique_ptr<Item> module = make(kKindModule), preset = make(kKindPreset), plain = make(kKindItem);
    EXPECT_FALSE(container->addChild(module));
    EXPECT_FALSE(banks.addChild(plain));
    ModuleBank moduleBank;
    EXPECT_FALSE(moduleBank.addChild(preset));
    EXPECT_TRUE(moduleBank.addChild(module));
    EXPECT_FALSE(static_cast<Preset*>(preset.get())->addChild(plain));

    // A bank without its preset container refuses presets.
    third->removeChild(container);
    std::unique_ptr<Item> another = make(kKindPreset);
    EXPECT_FALSE(third->addChild(another));
    EXPECT_EQ(third->createPreset(), nullptr);
}

TEST(Catalog, NewPresetChildrenAndProperties)
{
    Preset preset;
    ASSERT_EQ(preset.getChildCount(), 3u);
    EXPECT_EQ(preset.children().at(0).key, 0u);
    EXPECT_EQ(preset.children().at(1).key, 2u);
    EXPECT_EQ(preset.children().at(2).key, 1u);
    EXPECT_EQ(preset.childWithKey(0)->getKindId(), kKindSoundInfoItem);
    EXPECT_EQ(preset.childWithKey(2)->getKindId(), kKindControllerAssignments);
    EXPECT_EQ(preset.childWithKey(1)->childAt(0), preset.chunkItem());
    EXPECT_TRUE(preset.isKindOf(kKindPreset, kDomainId));
    EXPECT_TRUE(preset.isKindOf(kKindRetainedBase, kDomainId));
    EXPECT_TRUE(preset.isKindOf(kKindItem, kDomainId));
    EXPECT_FALSE(preset.isKindOf(kKindModule, kDomainId));
    EXPECT_FALSE(preset.isKindOf(kKindPreset, 0));

    preset.setFactoryFlag(true);
    const Bytes bytes = writeTree(preset);
    // The flag byte follows the class header, the 52-byte retained frame and the version word.
    EXPECT_EQ(bytes.at(40 + 20 + 52 + 4), 0);
    PropertyList list;
    preset.getProperties(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0), (PropertyList::Pair{"ovn_factory_flag", "true"}));
    EXPECT_EQ(list.at(1), (PropertyList::Pair{"authoring-app", "1"}));
    EXPECT_EQ(list.at(2), (PropertyList::Pair{"authoring-app-version", "7.0.2.0"}));
    Preset back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_FALSE(back.factoryFlag());

    PropertyList only;
    only.appendText("authoring-app", "42");
    back.setProperties(only);
    EXPECT_EQ(back.authoringAppId(), 42u);
    EXPECT_TRUE(back.authoringAppVersion().isZero());
}

TEST(Catalog, ChunkLookupInTheInnerTree)
{
    // A module whose chunk item travels in a packed inner tree that is unpacked on reading.
    Module module;
    auto* holder = static_cast<RetainedSubtreeItem*>(module.childWithKey(1));
    ASSERT_TRUE(module.setChunkData(bytesWriter({4, 5}), false));
    ASSERT_TRUE(holder->collectChildren());
    holder->setPacked(true);
    const Bytes bytes = writeTree(module);
    Module back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    auto* readHolder = static_cast<RetainedSubtreeItem*>(back.childWithKey(1));
    EXPECT_EQ(readHolder->getChildCount(), 0u);
    EXPECT_EQ(readHolder->innerRoot().getChildCount(), 1u);
    EXPECT_EQ(chunkContent([&](auto& r) { return back.getChunkData(r); }), (Bytes{4, 5}));

    // A first inner child of another kind is no chunk item.
    readHolder->innerRoot().removeChild(readHolder->innerRoot().childAt(0));
    readHolder->innerRoot().createChild(kKindSoundInfoItem, kDomainId);
    EXPECT_EQ(back.chunkItem(), nullptr);
    bool called = false;
    EXPECT_FALSE(back.getChunkData([&](GP::Stream&, uint64_t) { return called = true; }));
    EXPECT_FALSE(called);

    // Held packed (retained flag set): no chunk item at all.
    Preset preset;
    auto* presetHolder = static_cast<RetainedSubtreeItem*>(preset.childWithKey(1));
    presetHolder->collectChildren();
    presetHolder->setPacked(true);
    presetHolder->setRetainedFlag(1);
    Preset packed;
    ASSERT_EQ(readTree(packed, writeTree(preset)).code(), 0u);
    EXPECT_FALSE(packed.setChunkData(bytesWriter({1}), false));
    EXPECT_FALSE(packed.getChunkData([&](GP::Stream&, uint64_t) { return called = true; }));
    EXPECT_FALSE(called);
}

TEST(Catalog, RetainedBlockIsWrittenBackByteForByte)
{
    RetainedBase item;
    Bytes bytes = writeTree(item);
    // Replace the neutral block by one with three texts.
    Bytes block;
    putU32(block, 1);
    putU32(block, 3);
    putText(block, "one");
    putText(block, "");
    putText(block, "three");
    putU32(block, 0xABCDEF);
    putText(block, "tail");
    putU32(block, 0x12345678);
    Bytes stored(bytes.begin(), bytes.begin() + 92);
    stored.insert(stored.end(), block.begin(), block.end());
    stored.insert(stored.end(), bytes.begin() + 112, bytes.end());
    setU64At(stored, 40, 52 + block.size());
    setU64At(stored, 0, stored.size());
    RetainedBase back;
    ASSERT_EQ(readTree(back, stored).code(), 0u);
    EXPECT_EQ(back.retainedBlock(), block);
    EXPECT_EQ(writeTree(back), stored);
    std::unique_ptr<Item> clone = back.clone();
    EXPECT_EQ(static_cast<RetainedBase*>(clone.get())->retainedBlock(), block);

    // A block cut short or with a count beyond the bytes is status 8.
    Bytes cut = stored;
    setU32At(cut, 96, 0x40000000);
    EXPECT_EQ(readTree(back, cut).code(), Status::kNotSupported);
    setU32At(cut, 96, 3);
    setU32At(cut, 100, 0x7FFFFFFF); // first text's length
    EXPECT_EQ(readTree(back, cut).code(), Status::kNotSupported);
}

TEST(Catalog, VersionRecordFailures)
{
    Module module;
    Bytes bytes = writeTree(module);
    // The module's version record word follows its class header, the 72-byte retained frame,
    // the version word and the application id.
    const size_t record = 40 + 20 + 72 + 8;
    ASSERT_EQ(u32At(bytes, record), 1u);
    setU32At(bytes, record, 2);
    Module back;
    EXPECT_EQ(readTree(back, bytes).code(), Status::kNotSupported);

    // A stream too small for the record: both classes report the failed write.
    for (uint32_t kind : {kKindPreset, kKindModule}) {
        std::unique_ptr<Item> item = make(kind);
        const Bytes full = writeTree(*item);
        const size_t room = 40 + 20 + (kind == kKindPreset ? 52 + 9 : 72 + 8) + 6;
        std::vector<uint8_t> buffer(room);
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeReadWrite, buffer.data(), buffer.size());
        WriteContext context;
        EXPECT_EQ(writeItemTree(*item, stream, context).code(), Status::kNotSupported) << kind;
        EXPECT_LT(room, full.size());
    }
}

TEST(Catalog, ClonesKeepTheirFields)
{
    ModuleBank bank;
    bank.setName("Cabinets");
    bank.createChild(kKindModule, kDomainId);
    std::unique_ptr<Item> copy = bank.clone();
    EXPECT_EQ(static_cast<ModuleBank*>(copy.get())->name(), "Cabinets");
    EXPECT_EQ(copy->getChildCount(), 1u);

    BankContainer container;
    container.setContainerWord(7);
    copy = container.clone();
    EXPECT_EQ(static_cast<BankContainer*>(copy.get())->containerWord(), 7u);

    Preset preset;
    preset.setAuthoringAppId(9);
    copy = preset.clone();
    EXPECT_EQ(static_cast<Preset*>(copy.get())->authoringAppId(), 9u);
    EXPECT_EQ(copy->getChildCount(), 3u);
    EXPECT_NE(static_cast<Preset*>(copy.get())->chunkItem(), nullptr);
}

} // namespace
} // namespace OVN::SOUND

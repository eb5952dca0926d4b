#include "support/ContainerTestSupport.h"

#include "sound/container/catalog/BankContainer.h"
#include "sound/container/catalog/Bank.h"
#include "sound/container/control/ControllerAssignmentTable.h"
#include "sound/container/core/ItemVisitor.h"
#include "sound/container/info/SoundInfo.h"
#include "sound/container/media/AudioSampleItem.h"
#include "sound/container/media/PictureItem.h"
#include "sound/container/repository/ItemLocation.h"
#include "sound/container/repository/Repository.h"
#include "sound/container/structure/AppSpecific.h"
#include "sound/container/structure/RepositoryRoot.h"
#include "sound/container/structure/Resources.h"
#include "sound/container/structure/RetainedSubtreeItem.h"

#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace OVN::SOUND {
namespace {

using namespace test;

class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = makeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::u16string path(const std::string& name) const { return GP::utf8ToWide((m_dir / name).string()); }
    static Bytes fileBytes(const std::u16string& file)
    {
        std::ifstream in(GP::wideToUtf8(file), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes streamBytes(Repository& repository)
    {
        GP::MemoryStream stream;
        stream.memory().openGrowing(GP::kModeReadWrite, 1024, 1.0f);
        EXPECT_EQ(repository.writeDefault(stream).code(), 0u);
        return Bytes(stream.memory().data(), stream.memory().data() + stream.memory().position());
    }

    std::filesystem::path m_dir;
};

BinaryChunk::Writer bytesWriter(Bytes bytes)
{
    return [bytes](GP::Stream& stream) { return stream.writeBytes(bytes.data(), bytes.size()) == bytes.size(); };
}

Bytes contentOf(const std::function<bool(const BinaryChunk::Reader&)>& get)
{
    Bytes out;
    const bool ok = get([&](GP::Stream& stream, uint64_t size) {
        out.resize(size);
        return stream.storage()->read(out.data(), size) == size;
    });
    return ok ? out : Bytes{0xEE};
}

// An unknown subclass of Module (kind 130) spliced into a stored root as its last child.
Bytes withUnknownModule(Bytes container)
{
    Repository scratch;
    HModuleBank bank = scratch.addModuleBank(scratch.getRoot());
    scratch.addModule(bank);
    Bytes module = writeTree(*scratch.moduleAt(bank, 0).item());
    // Wrap the module frame in a frame of kind 130 with four own bytes.
    const uint64_t moduleFrame = u64At(module, 40);
    Bytes record(module.begin(), module.begin() + 40);
    putU64(record, moduleFrame + 24);
    putU32(record, kDomainId);
    putU32(record, 130);
    putU32(record, 1);
    record.insert(record.end(), module.begin() + 40, module.begin() + 40 + long(moduleFrame));
    putU32(record, 0xFEEDFACE);
    record.insert(record.end(), module.begin() + 40 + long(moduleFrame), module.end());
    setU64At(record, 0, record.size());
    // The root's child list is at its end: count, then the entries.
    Repository parse;
    GP::MemoryStream stream;
    stream.memory().openBuffer(GP::kModeRead, container.data(), container.size());
    EXPECT_EQ(parse.readDefault(stream).code(), 0u);
    const size_t countAt = 40 + size_t(u64At(container, 40)) + 4;
    setU32At(container, countAt, u32At(container, countAt) + 1);
    putU32(container, 999);
    putU32(container, kDomainId);
    putU32(container, 130);
    container.insert(container.end(), record.begin(), record.end());
    setU64At(container, 0, container.size());
    return container;
}

TEST_F(RepositoryTest, EveryItemClassRoundTripsThroughAFileByteForByte)
{
    Repository repository;
    fillWithEveryItemClass(repository);
    const Bytes first = withUnknownModule(streamBytes(repository));
    ASSERT_FALSE(runPythonDump(first, "tree").empty());

    Repository loaded;
    {
        GP::MemoryStream stream;
        Bytes copy = first;
        stream.memory().openBuffer(GP::kModeRead, copy.data(), copy.size());
        ASSERT_EQ(loaded.readDefault(stream).code(), 0u);
    }
    ASSERT_EQ(loaded.writeFileDefault(path("a.vtc")).code(), 0u);
    EXPECT_EQ(fileBytes(path("a.vtc")), first);


    Repository again;
    ASSERT_EQ(again.load(path("a.vtc")).code(), 0u);
    EXPECT_EQ(streamBytes(again), first);

    // What the reader made of it.
    Item& root = *again.getRoot().item();
    Item* unknown = root.childAt(root.getChildCount() - 1);
    EXPECT_STREQ(unknown->getTypeName(), "GenericRetainedBase");
    EXPECT_EQ(unknown->getKindId(), 130u);
    EXPECT_FALSE(HModule(unknown));
    HPreset preset(root.childAt(0));
    ASSERT_TRUE(preset);
    EXPECT_EQ(again.getPresetSoundInfo(preset)->soundName, "Crunch");
    EXPECT_TRUE(again.getPresetSoundInfo(preset)->hasSubType("Distortion", "Overdrive"));
    EXPECT_EQ(contentOf([&](auto& r) { return again.getPresetData(preset, r, false); }), (Bytes{1, 2, 3, 4}));
    HModuleBank bank(root.childAt(1));
    EXPECT_EQ(again.getBankName(bank), "Amps");
    EXPECT_EQ(again.getModuleName(again.moduleAt(bank, 1)), "Lead");
    EXPECT_EQ(contentOf([&](auto& r) { return again.getModuleData(again.moduleAt(bank, 1), r); }),
              Bytes(5000, uint8_t('L')));
}

TEST_F(RepositoryTest, FailedWritesLeaveThePreviousFileUntouched)
{
    Repository repository;
    HPreset preset = repository.addPreset(repository.getRoot());
    repository.setPresetData(preset, bytesWriter({1}), false);
    const std::u16string file = path("keep.vtc");
    ASSERT_EQ(repository.writeFileDefault(file).code(), 0u);
    const Bytes before = fileBytes(file);

    // A payload that cannot be produced stops the write.
    repository.setPresetData(preset, [](GP::Stream&) { return false; }, true);
    EXPECT_EQ(repository.writeFileDefault(file).code(), Status::kNotSupported);
    EXPECT_EQ(fileBytes(file), before);

    // A folder that does not exist, and one that cannot be written.
    repository.setPresetData(preset, bytesWriter({2}), false);
    EXPECT_EQ(repository.writeFileDefault(path("missing/x.vtc")).code(), Status::kFileError);
    if (geteuid() != 0) {
        ::chmod(m_dir.c_str(), 0555);
        EXPECT_EQ(repository.writeFileDefault(file).code(), Status::kFileError);
        ::chmod(m_dir.c_str(), 0755);
        EXPECT_EQ(fileBytes(file), before);
    }
    // No temporary file is left behind.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        entries += entry.path().filename() == "keep.vtc" ? 0 : 1;
    EXPECT_EQ(entries, 0u);

    EXPECT_EQ(repository.load(path("nothing.vtc")).code(), Status::kFileError);
    EXPECT_EQ(repository.notSupported().code(), Status::kNotSupported);
}

TEST_F(RepositoryTest, EverySaveSerialisesTheCurrentState)
{
    Repository repository;
    HPreset preset = repository.addPreset(repository.getRoot());
    uint8_t state = 1;
    repository.setPresetData(preset, [&](GP::Stream& stream) { return stream.writeUInt8(state) == 1; }, true);
    ASSERT_EQ(repository.writeFileDefault(path("one.vtc")).code(), 0u);
    state = 2;
    ASSERT_EQ(repository.writeFileDefault(path("two.vtc")).code(), 0u);
    for (const auto& [file, expected] : {std::pair{"one.vtc", 1}, std::pair{"two.vtc", 2}}) {
        Repository back;
        ASSERT_EQ(back.load(path(file)).code(), 0u);
        EXPECT_EQ(contentOf([&](auto& r) {
                      return back.getPresetData(HPreset(back.getRoot().item()->childAt(0)), r, false);
                  }),
                  Bytes{uint8_t(expected)})
            << file;
    }
}

TEST_F(RepositoryTest, ModuleBankOperations)
{
    Repository repository;
    HModuleBank bank = repository.addModuleBank(repository.getRoot());
    HModuleBank other = repository.addModuleBank(repository.getRoot());
    std::vector<HModule> modules;
    for (const char* name : {"Alpha", "beta", "Beta", "Beta"}) {
        modules.push_back(repository.addModule(bank));
        repository.setModuleName(modules.back(), name);
    }
    HModule stranger = repository.addModule(other);

    EXPECT_EQ(repository.findModuleByName(bank, "Beta").item(), modules[2].item());
    EXPECT_EQ(repository.findModuleByName(bank, "BETA").item(), nullptr);
    EXPECT_EQ(repository.indexOfModule(bank, stranger), -1);
    EXPECT_EQ(repository.indexOfModule(bank, HModule()), -1);
    EXPECT_EQ(repository.indexOfModule(bank, modules[1]), 1);

    ASSERT_TRUE(repository.moveModule(bank, modules[0], 3));
    EXPECT_EQ(repository.moduleAt(bank, 3).item(), modules[0].item());
    EXPECT_EQ(repository.indexOfModule(bank, modules[1]), 0);
    uint32_t key = 9;
    ASSERT_TRUE(bank->keyOf(modules[0].item(), key));
    EXPECT_EQ(key, 0u); // moved, key kept
    EXPECT_FALSE(repository.moveModule(bank, modules[0], 4));
    EXPECT_FALSE(repository.moveModule(bank, stranger, 0));

    EXPECT_FALSE(repository.removeModule(bank, stranger));
    ASSERT_TRUE(repository.removeModule(bank, modules[2]));
    EXPECT_EQ(repository.getChildCount(bank), 3u);
    EXPECT_EQ(repository.findModuleByName(bank, "Beta").item(), modules[3].item());
    EXPECT_FALSE(repository.moduleAt(bank, 3));
    EXPECT_EQ(repository.getChildCount(HItem()), 0u);
    EXPECT_EQ(repository.getModuleName(HModule()), "");
    EXPECT_FALSE(repository.setBankName(HModuleBank(), "x"));
    EXPECT_FALSE(HPreset(repository.getRoot()));
    EXPECT_FALSE(repository.addPreset(HItem(bank.item()))); // a module bank takes no presets
}

TEST_F(RepositoryTest, DeferredLoadingFromAFile)
{
    Repository repository;
    for (int i = 0; i < 3; ++i) {
        HPreset preset = repository.addPreset(repository.getRoot());
        repository.setPresetData(preset, bytesWriter({uint8_t(i)}), false);
    }
    ASSERT_EQ(repository.writeFileDefault(path("d.vtc")).code(), 0u);

    Repository lazy;
    ReadContext context;
    context.filterMode = ReadContext::kSkipListed;
    context.filterKinds.insert({kKindPreset, kDomainId});
    ASSERT_EQ(lazy.readFile(path("d.vtc"), context).code(), 0u);
    HPreset second(lazy.getRoot().item()->childAt(1));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isPayloadLoaded());
    EXPECT_EQ(lazy.getPresetSoundInfo(second), nullptr);
    EXPECT_FALSE(lazy.getPresetData(second, [](GP::Stream&, uint64_t) { return true; }, false));

    const DeferredItemMap map = *context.deferredItems();
    EXPECT_EQ(map.size(), 3u);
    ASSERT_TRUE(lazy.loadItemFileWithMap(second, path("d.vtc"), map, 0xFFFFFFFF));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(second->isPayloadLoaded());
    EXPECT_EQ(contentOf([&](auto& r) { return lazy.getPresetData(second, r, false); }), (Bytes{1}));
    EXPECT_FALSE(HPreset(lazy.getRoot().item()->childAt(0))->isPayloadLoaded());
    EXPECT_FALSE(lazy.loadItemFileWithMap(second, path("gone.vtc"), map, 1));
    EXPECT_FALSE(lazy.loadItem(HItem(), *static_cast<GP::Stream*>(nullptr), context, 1));

    // A second read empties the map of the first.
    ASSERT_EQ(lazy.readFile(path("d.vtc"), context).code(), 0u);
    EXPECT_EQ(context.deferredItems()->size(), 3u);
}

TEST_F(RepositoryTest, SharedRootLivesAsLongAsItsLastRepository)
{
    auto first = std::make_unique<Repository>();
    first->addPreset(first->getRoot());
    Repository second(*first);
    EXPECT_EQ(second.root().useCount, 2u);
    first.reset();
    EXPECT_EQ(second.root().useCount, 1u);
    EXPECT_EQ(second.getChildCount(second.getRoot()), 1u);
}

// Observes which storage carries the chunk bytes, and steps over them.
class StorageProbe : public ItemVisitor {
public:
    void itemBegins(Item&) override {}
    void childrenBegin(Item&) override {}
    void childrenEnd(Item&) override {}
    void itemEnds(Item&) override {}
    bool wantsChunkData() const override { return true; }
    bool chunkData(const BinaryChunk&, GP::Stream&) override { return false; }
    bool chunkData(BinaryChunk&, GP::Stream& stream, uint64_t count) override
    {
        fromMemory = dynamic_cast<GP::MemoryStorage*>(stream.storage()) != nullptr;
        stream.storage()->seek(int64_t(count), GP::kSeekCurrent);
        return stream.storage()->good();
    }
    bool fromMemory = false;
};

TEST_F(RepositoryTest, LargeFilesAreReadFromTheFileItself)
{
    // A root with one binary chunk whose content fills the file up to the size wanted; the
    // content is a hole in a sparse file.
    Repository repository;
    repository.setBinaryChunkData(repository.addBinaryChunk(repository.getRoot()), bytesWriter({}), false);
    const Bytes small = streamBytes(repository);
    // Layout: root record ... chunk item record, whose chunk length sits 4 bytes after its
    // version word; the chunk and item child lists follow the content.
    const size_t rootFrame = 40 + size_t(u64At(small, 40));
    const size_t child = rootFrame + 8 + 12;
    const size_t lengthAt = child + 84 + 8;
    ASSERT_EQ(u64At(small, lengthAt), 0u);
    for (uint64_t size : {Repository::kMaxInMemoryFileSize, Repository::kMaxInMemoryFileSize + 1}) {
        const uint64_t content = size - small.size();
        Bytes head(small.begin(), small.begin() + long(lengthAt + 8));
        Bytes tail(small.begin() + long(lengthAt + 8), small.end());
        setU64At(head, lengthAt, content);
        setU64At(head, child, u64At(small, child) + content);
        setU64At(head, child + 40, u64At(small, child + 40) + content);
        setU64At(head, 0, size);
        const std::string file = GP::wideToUtf8(path("big.vtc"));
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
            out.seekp(std::streamoff(head.size() + content));
            out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
        }
        ASSERT_EQ(std::filesystem::file_size(file), size);
        StorageProbe probe;
        ReadContext context;
        context.firstObserver = &probe;
        Repository big;
        ASSERT_EQ(big.readFile(path("big.vtc"), context).code(), 0u) << size;
        EXPECT_EQ(probe.fromMemory, size <= Repository::kMaxInMemoryFileSize) << size;
        std::filesystem::remove(file);
    }
}

TEST(ItemLocation, StoredForms)
{
    auto read = [](Bytes bytes, ItemLocation& location) {
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        return location.read(stream);
    };
    ItemId id = ItemId::createRandom();
    Bytes idBytes;
    {
        GP::MemoryStream stream;
        stream.memory().openGrowing(GP::kModeReadWrite, 16, 1.0f);
        id.write(stream);
        idBytes.assign(stream.memory().data(), stream.memory().data() + 16);
    }
    for (uint32_t version : {0u, 2u}) {
        Bytes bytes;
        putU32(bytes, version);
        putU32(bytes, 6);
        for (char c : std::string("Preset"))
            bytes.push_back(uint8_t(c));
        bytes.insert(bytes.end(), idBytes.begin(), idBytes.end());
        ItemLocation location;
        ASSERT_TRUE(read(bytes, location)) << version;
        EXPECT_EQ(location.text, u"Preset");
        EXPECT_EQ(location.id, id);
    }
    Bytes v1;
    putU32(v1, 1);
    putU32(v1, 3);
    v1.push_back(1);
    v1.push_back(1);
    for (char c : std::string("file:///presets/a.vtc"))
        v1.push_back(uint8_t(c));
    v1.push_back(0);
    v1.insert(v1.end(), idBytes.begin(), idBytes.end());
    ItemLocation fromReference;
    ASSERT_TRUE(read(v1, fromReference));
    EXPECT_EQ(fromReference.text, u"/presets/a.vtc");
    EXPECT_EQ(fromReference.id, id);

    ItemLocation fresh, other;
    EXPECT_NE(fresh.id, other.id);
    EXPECT_FALSE(read(Bytes{3, 0, 0, 0}, fresh));
    EXPECT_TRUE(fresh.text.empty());
}

} // namespace
} // namespace OVN::SOUND

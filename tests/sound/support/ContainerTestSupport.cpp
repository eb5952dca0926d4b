#include "support/ContainerTestSupport.h"

#include "sound/container/RepositoryFactory.h"
#include "sound/container/catalog/Bank.h"
#include "sound/container/catalog/BankContainer.h"
#include "sound/container/control/ControllerAssignmentTable.h"
#include "sound/container/info/SoundInfo.h"
#include "sound/container/media/AudioSampleItem.h"
#include "sound/container/media/PictureItem.h"
#include "sound/container/repository/Repository.h"
#include "sound/container/structure/AppSpecific.h"
#include "sound/container/structure/Resources.h"
#include "sound/container/structure/RetainedSubtreeItem.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemTree.h"

#include "platform/MemoryStorage.h"
#include "platform/MemoryStream.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace OVN::SOUND::test {

namespace {

// The container library as the plug-in sets it up at start-up.
class SoundLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Init_SOUND(1, GP::Version(7, 0, 2), &RepositoryFactory::instance()); }
    void TearDown() override { Deinit_SOUND(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new SoundLibraryEnvironment);

} // namespace

Bytes writeTree(Item& item, Status* status)
{
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 1024, 1.0f);
    WriteContext context;
    const Status result = writeItemTree(item, stream, context);
    if (status)
        *status = result;
    const auto* data = stream.memory().data();
    return Bytes(data, data + stream.memory().position());
}

Status readTree(Item& item, const Bytes& bytes, ReadContext& context)
{
    GP::MemoryStream stream;
    Bytes copy = bytes; // exactly sized, so a sanitizer sees any read past the end
    stream.memory().openBuffer(GP::kModeRead, copy.empty() ? nullptr : copy.data(), copy.size());
    return readItemTree(item, stream, context);
}

Status readTree(Item& item, const Bytes& bytes)
{
    ReadContext context;
    return readTree(item, bytes, context);
}

std::unique_ptr<Item> make(uint32_t kind)
{
    return installedItemFactory()->createItem(kind, kDomainId);
}

uint32_t u32At(const Bytes& bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | bytes.at(offset + size_t(i));
    return v;
}

uint64_t u64At(const Bytes& bytes, size_t offset)
{
    return uint64_t(u32At(bytes, offset + 4)) << 32 | u32At(bytes, offset);
}

void putU32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

void putU64(Bytes& bytes, uint64_t value)
{
    putU32(bytes, uint32_t(value));
    putU32(bytes, uint32_t(value >> 32));
}

void setU32At(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + size_t(i)) = uint8_t(value >> (8 * i));
}

void setU64At(Bytes& bytes, size_t offset, uint64_t value)
{
    setU32At(bytes, offset, uint32_t(value));
    setU32At(bytes, offset + 4, uint32_t(value >> 32));
}

void putText(Bytes& bytes, const std::string& ascii)
{
    putU32(bytes, uint32_t(ascii.size()));
    for (char c : ascii) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
}

std::filesystem::path makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-sound-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

namespace {

BinaryChunk::Writer bytesWriter(Bytes bytes)
{
    return [bytes](GP::Stream& stream) { return stream.writeBytes(bytes.data(), bytes.size()) == bytes.size(); };
}

} // namespace

void fillWithEveryItemClass(Repository& repository)
{
    HPreset preset = repository.addPreset(repository.getRoot());
    ASSERT_TRUE(repository.setPresetData(preset, bytesWriter({1, 2, 3, 4}), false));
    SoundInfo info;
    info.soundName = "Crunch";
    info.setDeviceTypeFlags(2);
    info.addSubType("Distortion", "Overdrive");
    info.properties["gain"] = "11";
    repository.setPresetSoundInfo(preset, info);
    ControllerAssignmentGroup group("Knobs");
    group.appendEntry(ControllerAssignment("Drive", 0.0f, 1.0f, 3, 4));
    repository.getPresetControllerAssignments(preset)->appendGroup(group);

    HModuleBank bank = repository.addModuleBank(repository.getRoot());
    repository.setBankName(bank, "Amps");
    for (const char* name : {"Clean", "Lead"}) {
        HModule module = repository.addModule(bank);
        repository.setModuleName(module, name);
        repository.setModuleTypeId(module, 40);
        repository.setModuleData(module, bytesWriter(Bytes(5000, uint8_t(name[0]))), false);
    }
    // The second module keeps its chunk in a packed inner tree.
    auto* holder = static_cast<RetainedSubtreeItem*>(repository.moduleAt(bank, 1)->childWithKey(1));
    holder->collectChildren();
    holder->setPacked(true);

    HBinaryChunkItem state = repository.addBinaryChunk(repository.getRoot());
    repository.setBinaryChunkData(state, bytesWriter({9, 9}), false);

    Item& root = *repository.getRoot().item();
    auto* resources = static_cast<Resources*>(root.createChild(kKindResources, kDomainId));
    std::unique_ptr<Item> picture = make(kKindPictureItem);
    static_cast<PictureItem*>(picture.get())->fileName = u"cover.png";
    static_cast<PictureItem*>(picture.get())->setData(bytesWriter({0x89, 'P', 'N', 'G'}), false);
    resources->addChild(picture);
    std::unique_ptr<Item> sample = make(kKindAudioSampleItem);
    static_cast<AudioSampleItem*>(sample.get())->block.allocate(2, 64);
    static_cast<AudioSampleItem*>(sample.get())->block.channel(1)[5] = 0.5f;
    resources->addChild(sample);
    root.createChild(kKindExternalFileReference, kDomainId);
    root.createChild(kKindInternalResourceReferenceItem, kDomainId);
    root.createChild(kKindAutomationParameters, kDomainId);
    root.createChild(kKindBankContainer, kDomainId);
    static_cast<BankContainer*>(root.childAt(root.getChildCount() - 1))->createBank()->createPreset();
    auto* packed = root.createChild(kKindSubtreeItem, kDomainId);
    packed->createChild(kKindItem, kDomainId);
    static_cast<SubtreeItem*>(packed)->collectChildren();
    auto* app = static_cast<AppSpecific*>(root.createChild(kKindAppSpecific, kDomainId));
    app->setAppId(33);
    app->createChild(kKindBinaryChunkItem, kDomainId);
}

std::string runPythonDump(const Bytes& bytes, const std::string& arguments)
{
    const std::filesystem::path dir = makeTempDir();
    const std::filesystem::path file = dir / "container.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string command = std::string(VT_PYTHON) + " " + VT_SOURCE_DIR + "/tests/tools/container_dump.py "
        + arguments + " " + file.string();
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.append(buffer.data(), n);
        if (pclose(pipe) != 0)
            output.clear();
    }
    std::filesystem::remove_all(dir);
    return output;
}

} // namespace OVN::SOUND::test

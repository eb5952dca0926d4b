#include "sound/container/repository/Repository.h"

#include "sound/container/control/ControllerAssignments.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/WriteContext.h"
#include "sound/container/info/SoundInfoItem.h"
#include "sound/container/repository/AtomicFileWrite.h"
#include "sound/container/structure/RepositoryRoot.h"

#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"
#include "platform/Version.h"

#include <new>
#include <stdexcept>
#include <vector>

namespace OVN::SOUND {

namespace {

RepositoryRoot* makeRoot()
{
    ItemFactory* factory = installedItemFactory();
    if (!factory)
        throw std::logic_error("the sound library is not initialised");
    std::unique_ptr<Item> item = factory->createItem(kKindRepositoryRoot, kDomainId);
    auto* root = dynamic_cast<RepositoryRoot*>(item.get());
    if (!root)
        throw std::logic_error("the item factory makes no repository root");
    item.release();
    return root;
}

// The sound information item under key 0 of a preset or module, when it is loaded.
SoundInfoItem* soundInfoItemOf(const Item* owner)
{
    auto* item = owner ? dynamic_cast<SoundInfoItem*>(owner->childWithKey(0)) : nullptr;
    return item && item->isPayloadLoaded() ? item : nullptr;
}

} // namespace

Repository::Repository() : m_root(makeRoot())
{
    ++m_root->useCount;
}

Repository::Repository(const Repository& other) : ItemAccessor(), m_root(other.m_root)
{
    ++m_root->useCount;
}

Repository::~Repository()
{
    if (--m_root->useCount == 0)
        delete m_root;
}

Status Repository::write(GP::Stream& stream, WriteContext& context)
{
    return writeItemTree(*m_root, stream, context);
}

Status Repository::writeFile(const std::u16string& path, WriteContext& context)
{
    // The whole container is made first, so that nothing of a failed write reaches the file.
    GP::MemoryStream image;
    image.memory().openGrowing(GP::kModeReadWrite, 64 * 1024, 1.0f);
    const Status status = write(image, context);
    if (!status.isSuccess())
        return status;
    if (!image.memory().good())
        return Status::kFileError;
    const AtomicWriteResult result = writeFileAtomically(std::filesystem::path(GP::wideToUtf8(path)),
                                                         image.memory().data(), image.memory().position());
    return result == AtomicWriteResult::Written ? status : Status(Status::kFileError);
}

Status Repository::writeDefault(GP::Stream& stream)
{
    WriteContext context;
    return write(stream, context);
}

Status Repository::writeFileDefault(const std::u16string& path)
{
    WriteContext context;
    return writeFile(path, context);
}

Status Repository::notSupported()
{
    return Status::kNotSupported;
}

Status Repository::read(GP::Stream& stream, ReadContext& context)
{
    if (DeferredItemMap* map = context.deferredItems())
        map->clear();
    return readItemTree(*m_root, stream, context);
}

Status Repository::readFile(const std::u16string& path, ReadContext& context)
{
    GP::FileStream file;
    if (!file.open(path, GP::kModeRead))
        return Status::kFileError;
    GP::FileStorage& storage = file.file();
    storage.seek(0, GP::kSeekEnd);
    const int64_t size = storage.tell();
    storage.seek(0, GP::kSeekStart);
    if (size < 0 || !storage.good())
        return Status::kFileError;
    if (uint64_t(size) > kMaxInMemoryFileSize)
        return read(file, context);
    std::vector<uint8_t> image;
    try {
        image.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return Status::kFileError;
    }
    if (storage.read(image.data(), image.size()) != image.size())
        return Status::kFileError;
    // Positions recorded for deferred loads are file offsets either way.
    GP::MemoryStream memory;
    memory.memory().openBuffer(GP::kModeRead, image.data(), image.size());
    return read(memory, context);
}

Status Repository::readDefault(GP::Stream& stream)
{
    ReadContext context;
    return read(stream, context);
}

Status Repository::load(const std::u16string& path)
{
    ReadContext context;
    return readFile(path, context);
}

bool Repository::loadItem(const HItem& item, GP::Stream& stream, ReadContext& context, uint32_t levels)
{
    return item && item.item()->loadDeferred(stream, context, levels).isSuccess();
}

bool Repository::loadItemWithMap(const HItem& item, GP::Stream& stream, const DeferredItemMap& map, uint32_t levels)
{
    DeferredItemMap copy = map;
    ReadContext context(&copy);
    return loadItem(item, stream, context, levels);
}

bool Repository::loadItemFile(const HItem& item, const std::u16string& path, ReadContext& context, uint32_t levels)
{
    GP::FileStream file;
    if (!file.open(path, GP::kModeRead))
        return false;
    return loadItem(item, file, context, levels);
}

bool Repository::loadItemFileWithMap(const HItem& item, const std::u16string& path, const DeferredItemMap& map,
                                     uint32_t levels)
{
    DeferredItemMap copy = map;
    ReadContext context(&copy);
    return loadItemFile(item, path, context, levels);
}

HItem Repository::getRoot() const
{
    return HItem(m_root);
}

uint32_t Repository::getChildCount(const HItem& item) const
{
    return item ? item.item()->getChildCount() : 0;
}

template <class Handle>
Handle Repository::addChildOfKind(const HItem& parent, uint32_t kind, bool needsLoadedParent)
{
    ItemFactory* factory = installedItemFactory();
    if (!parent || !factory || (needsLoadedParent && !parent.item()->isPayloadLoaded()))
        return Handle();
    std::unique_ptr<Item> child = factory->createItem(kind, kDomainId);
    Item* raw = child.get();
    if (!child || !parent.item()->addChild(child))
        return Handle(); // a refused child is destroyed here
    return Handle(raw);
}

HPreset Repository::addPreset(const HItem& parent)
{
    return addChildOfKind<HPreset>(parent, kKindPreset, true);
}

HModuleBank Repository::addModuleBank(const HItem& parent)
{
    return addChildOfKind<HModuleBank>(parent, kKindModuleBank, false);
}

HModule Repository::addModule(const HItem& parent)
{
    return addChildOfKind<HModule>(parent, kKindModule, false);
}

HBinaryChunkItem Repository::addBinaryChunk(const HItem& parent)
{
    return addChildOfKind<HBinaryChunkItem>(parent, kKindBinaryChunkItem, true);
}

bool Repository::setPresetData(const HPreset& preset, BinaryChunk::Writer writer, bool deferred)
{
    return preset && preset->setChunkData(std::move(writer), deferred);
}

bool Repository::setModuleData(const HModule& module, BinaryChunk::Writer writer, bool deferred)
{
    return module && module->setChunkData(std::move(writer), deferred);
}

bool Repository::setBinaryChunkData(const HBinaryChunkItem& item, BinaryChunk::Writer writer, bool deferred)
{
    return item && item->setData(std::move(writer), deferred);
}

bool Repository::getPresetData(const HPreset& preset, const BinaryChunk::Reader& reader, bool) const
{
    return preset && preset->isPayloadLoaded() && preset->getChunkData(reader);
}

bool Repository::getModuleData(const HModule& module, const BinaryChunk::Reader& reader) const
{
    return module && module->getChunkData(reader);
}

bool Repository::getBinaryChunkData(const HBinaryChunkItem& item, const BinaryChunk::Reader& reader) const
{
    return item && item->isPayloadLoaded() && item->getData(reader);
}

void Repository::setPresetSoundInfo(const HPreset& preset, const SoundInfo& info)
{
    if (!preset || !preset->isPayloadLoaded())
        return;
    if (auto* item = dynamic_cast<SoundInfoItem*>(preset->childWithKey(0)))
        item->info() = info;
}

SoundInfo* Repository::getPresetSoundInfo(const HPreset& preset) const
{
    if (!preset || !preset->isPayloadLoaded())
        return nullptr;
    SoundInfoItem* item = soundInfoItemOf(preset.get());
    return item ? &item->info() : nullptr;
}

ControllerAssignmentTable* Repository::getPresetControllerAssignments(const HPreset& preset) const
{
    if (!preset || !preset->isPayloadLoaded())
        return nullptr;
    auto* item = dynamic_cast<ControllerAssignments*>(preset->childWithKey(2));
    return item ? &item->table() : nullptr;
}

bool Repository::setPresetAuthoringApp(const HPreset& preset, uint32_t applicationId, const GP::Version& version)
{
    if (!preset || !preset->isPayloadLoaded())
        return false;
    preset->setAuthoringAppId(applicationId);
    preset->setAuthoringVersion(version);
    return true;
}

std::string Repository::getBankName(const HModuleBank& bank) const
{
    return bank ? bank->name() : std::string();
}

bool Repository::setBankName(const HModuleBank& bank, const std::string& name)
{
    if (!bank)
        return false;
    bank->setName(name);
    return true;
}

SoundInfo* Repository::moduleSoundInfo(const HModule& module) const
{
    SoundInfoItem* item = module ? soundInfoItemOf(module.get()) : nullptr;
    return item ? &item->info() : nullptr;
}

std::string Repository::getModuleName(const HModule& module) const
{
    const SoundInfo* info = moduleSoundInfo(module);
    return info ? info->soundName : std::string();
}

bool Repository::setModuleName(const HModule& module, const std::string& name)
{
    SoundInfo* info = moduleSoundInfo(module);
    if (!info)
        return false;
    info->soundName = name;
    return true;
}

bool Repository::setModuleTypeId(const HModule& module, uint32_t typeId)
{
    if (!module)
        return false;
    module->setModuleTypeId(typeId);
    return true;
}

HModule Repository::findModuleByName(const HModuleBank& bank, const std::string& name) const
{
    if (!bank)
        return HModule();
    for (const Container::Entry& entry : bank->children()) {
        const HModule module(entry.item.get());
        if (module && getModuleName(module) == name)
            return module;
    }
    return HModule();
}

HModule Repository::moduleAt(const HModuleBank& bank, uint32_t index) const
{
    return bank ? HModule(bank->childAt(index)) : HModule();
}

int64_t Repository::indexOfModule(const HModuleBank& bank, const HModule& module) const
{
    if (!bank || !module)
        return -1;
    return bank->children().indexOf(module.item());
}

bool Repository::moveModule(const HModuleBank& bank, const HModule& module, uint32_t index)
{
    const int64_t from = indexOfModule(bank, module);
    if (from < 0 || index >= bank->getChildCount())
        return false;
    bank->children().move(uint32_t(from), index);
    return true;
}

bool Repository::removeModule(const HModuleBank& bank, const HModule& module)
{
    if (indexOfModule(bank, module) < 0)
        return false;
    bank->removeChild(module.item()); // destroyed with its subtree
    return true;
}

} // namespace OVN::SOUND

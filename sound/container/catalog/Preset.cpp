#include "sound/container/catalog/Preset.h"

#include "sound/container/catalog/ChunkLookup.h"
#include "sound/container/catalog/VersionRecord.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/core/AuthoringApp.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

bool Preset::factoryFlagWritable = false;

Preset::Preset()
    : m_authoringAppId(AuthoringApp::get().applicationId()), m_authoringAppVersion(AuthoringApp::get().version())
{
    setRetainedMode(kModeWithoutBlock);
    createChildWithKey(kKindSoundInfoItem, kDomainId, 0);
    createChildWithKey(kKindControllerAssignments, kDomainId, 2);
    Item* holder = createChildWithKey(kKindRetainedSubtreeItem, kDomainId, 1);
    if (ItemFactory* factory = installedItemFactory(); factory && holder) {
        std::unique_ptr<Item> chunk = factory->createItem(kKindPresetChunkItem, kDomainId);
        holder->addChild(chunk); // destroyed when refused
    }
}

uint32_t Preset::getKindId() const
{
    return kKind;
}

const char* Preset::getTypeName() const
{
    return "Preset";
}

bool Preset::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || RetainedBase::isKindOf(kind, domain);
}

std::unique_ptr<Item> Preset::clone() const
{
    return std::unique_ptr<Item>(new Preset(*this));
}

void Preset::getProperties(PropertyList& list) const
{
    list.appendText("ovn_factory_flag", m_factoryFlag ? "true" : "false");
    list.appendUInt32("authoring-app", m_authoringAppId);
    list.appendText("authoring-app-version", m_authoringAppVersion.toString(4));
}

void Preset::setProperties(const PropertyList& list)
{
    list.findUInt32("authoring-app", m_authoringAppId);
    std::string version;
    list.findText("authoring-app-version", version);
    m_authoringAppVersion = GP::Version::parse(version);
}

bool Preset::addChild(std::unique_ptr<Item>&)
{
    return false;
}

Status Preset::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<Preset> frame(stream);
    const Status status = RetainedBase::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt8(m_factoryFlag && factoryFlagWritable ? 1 : 0);
    stream.writeUInt32(m_authoringAppId);
    return writeVersionRecord(stream, m_authoringAppVersion) ? Status::kSuccess : Status::kNotSupported;
}

Status Preset::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = RetainedBase::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_factoryFlag = stream.readUInt8() != 0;
    m_authoringAppId = stream.readUInt32();
    return readVersionRecord(stream, m_authoringAppVersion) ? Status::kSuccess : Status::kNotSupported;
}

PresetChunkItem* Preset::chunkItem() const
{
    return dynamic_cast<PresetChunkItem*>(findChunkItem(*this, kKindPresetChunkItem));
}

bool Preset::setChunkData(BinaryChunk::Writer writer, bool deferred)
{
    PresetChunkItem* chunk = chunkItem();
    return chunk && chunk->setData(std::move(writer), deferred);
}

bool Preset::getChunkData(const BinaryChunk::Reader& reader) const
{
    const PresetChunkItem* chunk = chunkItem();
    return chunk && chunk->getData(reader);
}

} // namespace OVN::SOUND

#include "sound/container/catalog/Module.h"

#include "sound/container/catalog/ChunkLookup.h"
#include "sound/container/catalog/VersionRecord.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/core/AuthoringApp.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

Module::Module()
    : m_authoringAppId(AuthoringApp::get().applicationId()), m_authoringAppVersion(AuthoringApp::get().version())
{
    createChildWithKey(kKindSoundInfoItem, kDomainId, 0);
    Item* holder = createChildWithKey(kKindRetainedSubtreeItem, kDomainId, 1);
    if (ItemFactory* factory = installedItemFactory(); factory && holder) {
        std::unique_ptr<Item> chunk = factory->createItem(kKindBinaryChunkItem, kDomainId);
        holder->addChild(chunk);
    }
}

uint32_t Module::getKindId() const
{
    return kKind;
}

const char* Module::getTypeName() const
{
    return "Module";
}

bool Module::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || RetainedBase::isKindOf(kind, domain);
}

std::unique_ptr<Item> Module::clone() const
{
    return std::unique_ptr<Item>(new Module(*this));
}

Status Module::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<Module> frame(stream);
    const Status status = RetainedBase::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(m_authoringAppId);
    // A version record that did not reach the stream is reported, as a preset does.
    const bool written = writeVersionRecord(stream, m_authoringAppVersion);
    stream.writeUInt32(m_moduleTypeId);
    return written ? Status::kSuccess : Status::kNotSupported;
}

Status Module::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = RetainedBase::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_authoringAppId = stream.readUInt32();
    if (!readVersionRecord(stream, m_authoringAppVersion))
        return Status::kNotSupported;
    m_moduleTypeId = stream.readUInt32();
    return Status::kSuccess;
}

BinaryChunkItem* Module::chunkItem() const
{
    return dynamic_cast<BinaryChunkItem*>(findChunkItem(*this, kKindBinaryChunkItem));
}

bool Module::setChunkData(BinaryChunk::Writer writer, bool deferred)
{
    BinaryChunkItem* chunk = chunkItem();
    return chunk && chunk->setData(std::move(writer), deferred);
}

bool Module::getChunkData(const BinaryChunk::Reader& reader) const
{
    const BinaryChunkItem* chunk = chunkItem();
    return chunk && chunk->getData(reader);
}

} // namespace OVN::SOUND

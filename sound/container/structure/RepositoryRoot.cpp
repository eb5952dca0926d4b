#include "sound/container/structure/RepositoryRoot.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

RepositoryRoot::RepositoryRoot(const RepositoryRoot& other)
    : RetainedBase(other),
      libraryVersion(other.libraryVersion),
      repositoryMagic(other.repositoryMagic),
      repositoryVersion(other.repositoryVersion),
      repositoryType(other.repositoryType)
{
}

uint32_t RepositoryRoot::getKindId() const
{
    return kKind;
}

const char* RepositoryRoot::getTypeName() const
{
    return "RepositoryRoot";
}

bool RepositoryRoot::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || RetainedBase::isKindOf(kind, domain);
}

std::unique_ptr<Item> RepositoryRoot::clone() const
{
    return std::unique_ptr<Item>(new RepositoryRoot(*this));
}

void RepositoryRoot::getProperties(PropertyList& list) const
{
    list.appendUInt32("ovnsound-major-version", (libraryVersion >> 20) & 0xFF);
    list.appendUInt32("ovnsound-minor-version", (libraryVersion >> 12) & 0xFF);
    list.appendUInt32("ovnsound-patch-version", libraryVersion & 0xFFF);
    list.appendUInt32("repository-magic", repositoryMagic);
    list.appendUInt32("repository-version", repositoryVersion);
    list.appendUInt32("repository-type", repositoryType);
    list.appendText("referenced-repository", referencedRepository.toText());
    if (!referencedItemId.isNull())
        list.appendText("referenced-item-uuid", referencedItemId.toText());
}

void RepositoryRoot::setProperties(const PropertyList& list)
{
    list.findUInt32("repository-magic", repositoryMagic);
    list.findUInt32("repository-version", repositoryVersion);
    if (!list.findUInt32("repository-type", repositoryType))
        repositoryType = 0;
}

Status RepositoryRoot::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<RepositoryRoot> frame(stream);
    const Status status = RetainedBase::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(kLibraryVersion);
    stream.writeUInt32(repositoryMagic);
    stream.writeUInt32(repositoryType);
    if (!referencedRepository.write(stream))
        return Status::kNotSupported;
    referencedItemId.write(stream);
    return Status::kSuccess;
}

Status RepositoryRoot::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = RetainedBase::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    libraryVersion = stream.readUInt32();
    repositoryMagic = stream.readUInt32();
    repositoryType = stream.readUInt32();
    if (!referencedRepository.read(stream))
        return Status::kNotSupported;
    referencedItemId.read(stream);
    return Status::kSuccess;
}

} // namespace OVN::SOUND

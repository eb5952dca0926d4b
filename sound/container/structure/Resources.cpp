#include "sound/container/structure/Resources.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

Resources::Resources()
{
    for (uint32_t key : {kSamplesKey, kPicturesKey, kGenericBinariesKey})
        createChildWithKey(kKindItem, kDomainId, key);
}

uint32_t Resources::getKindId() const
{
    return kKind;
}

const char* Resources::getTypeName() const
{
    return "Resources";
}

bool Resources::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> Resources::clone() const
{
    return std::unique_ptr<Item>(new Resources(*this));
}

void Resources::getProperties(PropertyList& list) const
{
    auto countOf = [this](uint32_t key) {
        const Item* group = childWithKey(key);
        return group ? group->getChildCount() : 0u;
    };
    list.appendUInt32("num-samples", countOf(kSamplesKey));
    list.appendUInt32("num-pictures", countOf(kPicturesKey));
    list.appendUInt32("num-generic-binaries", countOf(kGenericBinariesKey));
}

bool Resources::addChild(std::unique_ptr<Item>& item)
{
    if (!item)
        return false;
    uint32_t key = 0;
    // A picture is also a binary chunk item, so it is tested first.
    if (item->isKindOf(kKindPictureItem, kDomainId))
        key = kPicturesKey;
    else if (item->isKindOf(kKindBinaryChunkItem, kDomainId))
        key = kGenericBinariesKey;
    else if (item->isKindOf(kKindAudioSampleItem, kDomainId))
        key = kSamplesKey;
    else
        return false;
    Item* group = childWithKey(key);
    return group && group->Item::addChild(item);
}

Status Resources::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<Resources> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    return Status::kSuccess;
}

Status Resources::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    return stream.readUInt32() == 1 ? Status::kSuccess : Status::kBadVersion;
}

} // namespace OVN::SOUND

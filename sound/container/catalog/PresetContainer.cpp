#include "sound/container/catalog/PresetContainer.h"

#include "sound/container/catalog/Preset.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t PresetContainer::getKindId() const
{
    return kKind;
}

const char* PresetContainer::getTypeName() const
{
    return "PresetContainer";
}

bool PresetContainer::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> PresetContainer::clone() const
{
    return std::unique_ptr<Item>(new PresetContainer(*this));
}

bool PresetContainer::addChild(std::unique_ptr<Item>& item)
{
    return item && item->isKindOf(kKindPreset, kDomainId) && appendChildFromKey(kFirstPresetKey, item);
}

Status PresetContainer::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<PresetContainer> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    return Status::kSuccess;
}

Status PresetContainer::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    return stream.readUInt32() == 1 ? Status::kSuccess : Status::kBadVersion;
}

uint32_t PresetContainer::getPresetCount() const
{
    return getChildCount();
}

Preset* PresetContainer::createPreset()
{
    ItemFactory* factory = installedItemFactory();
    if (!factory)
        return nullptr;
    std::unique_ptr<Item> item = factory->createItem(kKindPreset, kDomainId);
    auto* preset = dynamic_cast<Preset*>(item.get());
    return preset && addChild(item) ? preset : nullptr;
}

} // namespace OVN::SOUND

#include "sound/container/catalog/Bank.h"

#include "sound/container/catalog/PresetContainer.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

Bank::Bank()
{
    createChildWithKey(kKindPresetContainer, kDomainId, 0);
}

uint32_t Bank::getKindId() const
{
    return kKind;
}

const char* Bank::getTypeName() const
{
    return "Bank";
}

bool Bank::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> Bank::clone() const
{
    return std::unique_ptr<Item>(new Bank(*this));
}

void Bank::getProperties(PropertyList& list) const
{
    if (isPayloadLoaded())
        list.appendText("bankname", m_bankName);
}

void Bank::setProperties(const PropertyList& list)
{
    list.findText("bankname", m_bankName);
}

bool Bank::addChild(std::unique_ptr<Item>& item)
{
    Item* container = childWithKey(0);
    if (!item || !container || !item->isKindOf(kKindPreset, kDomainId))
        return false;
    return container->appendChildFromKey(PresetContainer::kFirstPresetKey, item);
}

Status Bank::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<Bank> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUtf16String(m_bankName);
    return Status::kSuccess;
}

Status Bank::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_bankName = stream.readUtf16String();
    return Status::kSuccess;
}

Preset* Bank::createPreset()
{
    auto* container = dynamic_cast<PresetContainer*>(childWithKey(0));
    return container ? container->createPreset() : nullptr;
}

} // namespace OVN::SOUND

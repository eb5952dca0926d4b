#include "sound/container/catalog/BankContainer.h"

#include "sound/container/catalog/Bank.h"
#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t BankContainer::getKindId() const
{
    return kKind;
}

const char* BankContainer::getTypeName() const
{
    return "BankContainer";
}

bool BankContainer::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> BankContainer::clone() const
{
    return std::unique_ptr<Item>(new BankContainer(*this));
}

bool BankContainer::addChild(std::unique_ptr<Item>& item)
{
    return item && item->isKindOf(kKindBank, kDomainId) && appendChildFromKey(kFirstBankKey, item);
}

Status BankContainer::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<BankContainer> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(m_containerWord);
    return Status::kSuccess;
}

Status BankContainer::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_containerWord = stream.readUInt32();
    return Status::kSuccess;
}

Bank* BankContainer::createBank()
{
    ItemFactory* factory = installedItemFactory();
    if (!factory)
        return nullptr;
    std::unique_ptr<Item> item = factory->createItem(kKindBank, kDomainId);
    auto* bank = dynamic_cast<Bank*>(item.get());
    return bank && addChild(item) ? bank : nullptr;
}

} // namespace OVN::SOUND

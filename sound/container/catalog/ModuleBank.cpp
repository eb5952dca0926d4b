#include "sound/container/catalog/ModuleBank.h"

#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t ModuleBank::getKindId() const
{
    return kKind;
}

const char* ModuleBank::getTypeName() const
{
    return "ModuleBank";
}

bool ModuleBank::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> ModuleBank::clone() const
{
    return std::unique_ptr<Item>(new ModuleBank(*this));
}

bool ModuleBank::addChild(std::unique_ptr<Item>& item)
{
    return item && item->isKindOf(kKindModule, kDomainId) && Item::addChild(item);
}

Status ModuleBank::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<ModuleBank> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUtf16String(m_name);
    return Status::kSuccess;
}

Status ModuleBank::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_name = stream.readUtf16String();
    return Status::kSuccess;
}

} // namespace OVN::SOUND

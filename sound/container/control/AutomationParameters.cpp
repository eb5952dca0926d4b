#include "sound/container/control/AutomationParameters.h"

#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {
// Version, two text counts and three numbers.
constexpr uint64_t kMinStoredEntrySize = 24;
} // namespace

uint32_t AutomationParameters::getKindId() const
{
    return kKind;
}

const char* AutomationParameters::getTypeName() const
{
    return "AutomationParameters";
}

bool AutomationParameters::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> AutomationParameters::clone() const
{
    return std::unique_ptr<Item>(new AutomationParameters(*this));
}

Status AutomationParameters::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<AutomationParameters> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(static_cast<uint32_t>(m_entries.size()));
    for (const AutomationParameter& entry : m_entries)
        entry.write(stream);
    return Status::kSuccess;
}

Status AutomationParameters::read(GP::Stream& stream, ReadContext&)
{
    skipFrameHeader(stream);
    skipFrameHeader(stream);
    if (stream.readUInt32() != 1)
        return Status::kNotSupported;
    setPayloadNotLoaded(false);
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_entries.clear();
    const uint32_t count = stream.readUInt32();
    if (!stream.canHold(uint64_t(count) * kMinStoredEntrySize))
        return Status::kNotSupported;
    for (uint32_t i = 0; i < count; ++i) {
        AutomationParameter entry;
        if (!entry.read(stream))
            return Status::kNotSupported;
        m_entries.push_back(std::move(entry));
    }
    return Status::kSuccess;
}

} // namespace OVN::SOUND

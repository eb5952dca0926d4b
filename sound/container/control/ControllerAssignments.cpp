#include "sound/container/control/ControllerAssignments.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

#include <fmt/format.h>

namespace OVN::SOUND {

uint32_t ControllerAssignments::getKindId() const
{
    return kKind;
}

const char* ControllerAssignments::getTypeName() const
{
    return "ControllerAssignments";
}

bool ControllerAssignments::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> ControllerAssignments::clone() const
{
    return std::unique_ptr<Item>(new ControllerAssignments(*this));
}

void ControllerAssignments::getProperties(PropertyList& list) const
{
    for (uint32_t g = 0; g < m_table.groupCount(); ++g) {
        const ControllerAssignmentGroup* group = m_table.groupAt(g);
        for (uint32_t i = 0; i < group->entryCount(); ++i) {
            const ControllerAssignment* entry = group->entryAt(i);
            const std::string prefix = fmt::format("ctrl-{}-{}", g, i);
            list.appendUInt32(prefix + "host-idx", entry->hostIndex());
            list.appendUInt32(prefix + "client-idx", entry->clientIndex());
            list.appendText(prefix + "name", entry->hasAutomaticName() ? "(autonaming)" : entry->storedName());
            list.appendText(prefix + "min", fmt::format("{}", entry->min()));
            list.appendText(prefix + "max", fmt::format("{}", entry->max()));
        }
    }
}

Status ControllerAssignments::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<ControllerAssignments> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    m_table.write(stream);
    return Status::kSuccess;
}

Status ControllerAssignments::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    return m_table.read(stream) ? Status::kSuccess : Status::kNotSupported;
}

} // namespace OVN::SOUND

#include "sound/container/structure/AppSpecific.h"

#include "sound/container/core/AuthoringApp.h"
#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

AppSpecific::AppSpecific()
    : m_appId(AuthoringApp::get().applicationId()), m_appVersion(AuthoringApp::get().version())
{
    setPacked(false);
}

AppSpecific::AppSpecific(const AppSpecific& other)
    : SubtreeItem(other), m_appId(other.m_appId), m_appVersion(other.m_appVersion)
{
    setPacked(false);
}

uint32_t AppSpecific::getKindId() const
{
    return kKind;
}

const char* AppSpecific::getTypeName() const
{
    return "AppSpecific";
}

bool AppSpecific::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || SubtreeItem::isKindOf(kind, domain);
}

std::unique_ptr<Item> AppSpecific::clone() const
{
    return std::unique_ptr<Item>(new AppSpecific(*this));
}

Status AppSpecific::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<AppSpecific> frame(stream);
    const Status status = writeSubtreeFrame(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(m_appId);
    stream.writeUtf16String(m_appVersion.toString(4));
    return Status::kSuccess;
}

Status AppSpecific::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    if (!readSubtreeFrame(stream, context).isSuccess())
        return Status::kNotSupported;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_appId = stream.readUInt32();
    m_appVersion = GP::Version::parse(stream.readUtf16String());
    return Status::kSuccess;
}

bool AppSpecific::ownedByThisApplication() const
{
    return m_appId == AuthoringApp::get().applicationId();
}

void AppSpecific::beginWrite(GP::Stream& stream, WriteContext& context)
{
    SubtreeItem::beginWrite(stream, context);
    collectChildren();
}

void AppSpecific::endWrite(GP::Stream& stream, WriteContext& context)
{
    SubtreeItem::endWrite(stream, context);
    if (ownedByThisApplication())
        releaseChildren();
}

void AppSpecific::endRead(GP::Stream& stream, ReadContext& context)
{
    SubtreeItem::endRead(stream, context);
    if (ownedByThisApplication())
        releaseChildren();
}

} // namespace OVN::SOUND

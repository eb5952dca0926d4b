#include "sound/container/media/AudioSampleItem.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t AudioSampleItem::getKindId() const
{
    return kKind;
}

const char* AudioSampleItem::getTypeName() const
{
    return "AudioSampleItem";
}

bool AudioSampleItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> AudioSampleItem::clone() const
{
    return std::unique_ptr<Item>(new AudioSampleItem(*this));
}

void AudioSampleItem::getProperties(PropertyList& list) const
{
    list.appendUInt32("sample-rate", sampleRate);
    list.appendUInt32("num-samples", block.frameCount());
    list.appendUInt32("num-channels", block.channelCount());
}

Status AudioSampleItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<AudioSampleItem> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(sampleRate);
    block.writeToStream(stream);
    return Status::kSuccess;
}

Status AudioSampleItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    sampleRate = stream.readUInt32();
    return block.readFromStream(stream) == AudioSampleBlock::ReadResult::Damaged ? Status::kNotSupported
                                                                                    : Status::kSuccess;
}

} // namespace OVN::SOUND

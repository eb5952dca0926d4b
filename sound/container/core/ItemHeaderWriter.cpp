#include "sound/container/core/ItemHeaderWriter.h"

#include "sound/container/core/ItemId.h"
#include "sound/container/core/ItemKinds.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

ItemHeaderWriter::ItemHeaderWriter(GP::Stream& stream, const ItemId& id)
    : StreamSizePatcher(stream, Form::Whole)
{
    stream.writeUInt32(1); // header version
    stream.writeUInt32(kItemMagic);
    stream.writeUInt32(1);
    stream.writeUInt32(0);
    id.write(stream);
}

} // namespace OVN::SOUND

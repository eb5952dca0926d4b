#include "platform/WordPair.h"

#include "platform/Stream.h"

namespace OVN::GP {

WordPair& readWordPair(WordPair& record, Stream& stream)
{
    record.first = stream.readUInt32();
    record.second = stream.readUInt32();
    return record;
}

} // namespace OVN::GP

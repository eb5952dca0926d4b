#pragma once
// The identifier of a unit or snapshot as stored data: as a nested chunk block (binary chunks)
// and as identifier text (the base64 "uuid" attribute of XML). Free functions, used on the
// thread that owns the stream.

#include "engine/persistence/Guid.h"

#include <cstddef>
#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::VLTR::DB {

// Size of the buffer an identifier text is decoded into before readUuidBytes.
inline constexpr size_t kUuidTextBufferSize = 64;

// One block of version 1 with 11 fields: data1, data2, data3, then the 8 bytes of data4.
// Throws ChunkBlockError like any writer.
void writeUuidBlock(OVN::GP::Stream& stream, const Guid& uuid);

// Reads such a block field by field, whatever its version; fields the block does not hold
// leave their part of uuid unchanged. Leaves the stream at the block's end and returns
// whether the block was valid there.
bool readUuidBlock(OVN::GP::Stream& stream, Guid& uuid);

// Turns the decoded content of an identifier text (base64 of the 16 bytes, integers
// little-endian) into uuid. A text of 28 characters carries 4 leading bytes before the
// identifier, one of 32 characters 8; any other starts with it. A text shorter than the
// 24 characters that 16 bytes need cannot hold an identifier: uuid is then left unchanged
// and the result is false.
bool readUuidBytes(Guid& uuid, const uint8_t (&decoded)[kUuidTextBufferSize], size_t textLength);

} // namespace OVN::VLTR::DB

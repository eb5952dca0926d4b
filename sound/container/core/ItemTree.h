#pragma once
// Writing and reading whole item records: header, class frames and child list, with patched
// lengths, the reader's kind filter, depth limit and nesting cap, and frame-exact positioning.
// Free functions on the thread that owns the tree and the stream.

#include "sound/container/core/ItemFrameInfo.h"
#include "sound/container/core/Status.h"

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class Item;
class ReadContext;
class WriteContext;

Status writeItemTree(Item& item, GP::Stream& stream, WriteContext& context);
// Reads one record into an existing item whose class the caller chose.
Status readItemTree(Item& item, GP::Stream& stream, ReadContext& context);

// The child list with the item's hooks around it.
Status writeItemChildren(Item& item, GP::Stream& stream, WriteContext& context);
Status readItemChildren(Item& item, GP::Stream& stream, ReadContext& context);

// The frame headers of the record at the position, outermost first, down to the base item's;
// empty when the bytes are not an item record. The position is left unchanged.
ItemFrameList peekItemFrames(GP::Stream& stream);

// After a class read its frame: a class that read less leaves the rest behind (the stream is
// set to the frame's end); one that read past the end gives Status::kBadLength.
Status finishFrame(GP::Stream& stream, uint64_t frameEnd);

} // namespace OVN::SOUND

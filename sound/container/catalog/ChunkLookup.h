#pragma once
// Where the chunk item of a preset or module is: the first child of its key-1 subtree item,
// or, when that item has no children of its own, the first child of its inner tree (where the
// items of an unpacked inner tree stay). Free function; the tree's thread.

#include <cstdint>

namespace OVN::SOUND {

class Item;

// The chunk item when it is of the kind; nothing otherwise.
Item* findChunkItem(const Item& owner, uint32_t kind);

} // namespace OVN::SOUND

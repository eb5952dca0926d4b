#pragma once
// The abstract maker of items: by (kind, domain) as stored in a child list, and the generic
// stand-in for a stored item whose kind no class knows. Called on the thread that builds or
// reads a tree.

#include "sound/container/core/ItemFrameInfo.h"

#include <cstdint>
#include <memory>

namespace OVN::SOUND {

class Item;

class ItemFactory {
public:
    virtual ~ItemFactory() = default;

    // A new item of that kind (with the children its class makes), or nothing.
    virtual std::unique_ptr<Item> createItem(uint32_t kind, uint32_t domain) = 0;
    // A generic item over the known class found in the frame list; never nothing.
    virtual std::unique_ptr<Item> createGenericItem(const ItemFrameList& frames) = 0;
};

} // namespace OVN::SOUND

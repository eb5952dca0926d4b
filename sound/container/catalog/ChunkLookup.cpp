#include "sound/container/catalog/ChunkLookup.h"

#include "sound/container/core/Item.h"
#include "sound/container/structure/SubtreeItem.h"

namespace OVN::SOUND {

Item* findChunkItem(const Item& owner, uint32_t kind)
{
    const Item* holder = owner.childWithKey(1);
    if (!holder)
        return nullptr;
    Item* candidate = nullptr;
    if (holder->getChildCount() != 0)
        candidate = holder->childAt(0);
    else if (const auto* subtree = dynamic_cast<const SubtreeItem*>(holder))
        candidate = subtree->innerRoot().childAt(0);
    // Any other first child is no chunk item, whatever its position.
    return candidate && candidate->isKindOf(kind, kDomainId) ? candidate : nullptr;
}

} // namespace OVN::SOUND

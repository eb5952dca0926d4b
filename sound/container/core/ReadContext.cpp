#include "sound/container/core/ReadContext.h"

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

ReadContext::ReadContext() : m_deferredItems(new DeferredItemMap), m_ownsDeferredItems(true) {}

ReadContext::ReadContext(DeferredItemMap* deferredItems)
    : m_deferredItems(deferredItems), m_ownsDeferredItems(false)
{
}

ReadContext::~ReadContext()
{
    if (m_ownsDeferredItems)
        delete m_deferredItems;
}

bool ReadContext::skipsPayload(const Item& item) const
{
    if (filterMode != kSkipListed && filterMode != kReadOnlyListed)
        return false;
    bool listed = false;
    for (const auto& [kind, domain] : filterKinds) {
        if (item.isKindOf(kind, domain)) {
            listed = true;
            break;
        }
    }
    return filterMode == kSkipListed ? listed : !listed;
}

} // namespace OVN::SOUND

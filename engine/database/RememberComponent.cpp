#include "engine/database/RememberComponent.h"

#include "engine/comp/Component.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"

namespace OVN::VLTR::DB {

bool RememberComponent::discard()
{
    // While the insertion is in effect the unit belongs to its list.
    if (isApplied() || m_unit == nullptr)
        return true;
    ComponentsDatabase::discardRemovedUnit(m_unit);
    return true;
}

} // namespace OVN::VLTR::DB

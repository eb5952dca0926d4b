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
    Database* root = m_unit->database();
    ComponentsDatabase* components = root != nullptr ? root->componentsDatabase() : nullptr;
    if (components == nullptr)
        return true;
    components->removeComponentControlsNoUndo(m_unit);
    components->pushDeferredDeletion(m_unit);
    m_unit = nullptr;
    return true;
}

} // namespace OVN::VLTR::DB

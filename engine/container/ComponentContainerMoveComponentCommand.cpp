#include "engine/container/ComponentContainerMoveComponentCommand.h"

#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"

namespace OVN::VLTR::COMP {

using OVN::VLTR::DB::ComponentContainer;
using OVN::VLTR::DB::ModulationDatabase;

namespace {

// The rack's own list and the global-effects container's list are the ones whose units the
// host automates.
bool isHostAutomatedList(const Component* unit, ComponentContainer* list)
{
    OVN::VLTR::DB::Rack* rack = unit->getRackDatabase();
    return rack != nullptr && list != nullptr && (list == rack->ownContainer() || list == rack->globalFxContainer());
}

} // namespace

ModulationDatabase* ComponentContainerMoveComponentCommand::databaseFor(Component* unit, ComponentContainer* list)
{
    if (list == nullptr)
        return nullptr;
    OVN::VLTR::DB::Database* root = unit != nullptr ? unit->database() : nullptr;
    OVN::VLTR::DB::RealTimeControlDatabase* control = root != nullptr ? root->realTimeControlDatabase() : nullptr;
    ModulationDatabase* rackLevel = control != nullptr ? control->modulationDatabase() : nullptr;
    return rackLevel != nullptr ? rackLevel->databaseForContainer(list) : list->modulationDatabase();
}

ComponentContainerMoveComponentCommand::ComponentContainerMoveComponentCommand(const std::vector<Component*>& units,
                                                                               ComponentContainer* source,
                                                                               ComponentContainer* destination,
                                                                               Component* anchor, int32_t placeAfter)
    : m_source(source), m_destination(destination), m_anchor(anchor), m_placeAfter(placeAfter)
{
    m_entries.reserve(units.size());
    for (Component* unit : units)
        m_entries.emplace_back(unit, unit->next());
    Component* first = units.empty() ? nullptr : units.front();
    m_sourceModulation = databaseFor(first, source);
    m_destinationModulation = databaseFor(first, destination);
    if (source != destination && m_sourceModulation != nullptr)
        for (Component* unit : units)
            m_sourceModulation->removeConnectionsOfComponent(unit, true);
}

void ComponentContainerMoveComponentCommand::rehome(Component* unit, ComponentContainer* list)
{
    ComponentAudioBase* binding = unit->audio();
    ComponentContainer* from = unit->parentContainer();
    if (binding != nullptr)
        if (ModulationDatabase* current = databaseFor(unit, from))
            for (ModulationSource* source : binding->modulationSources())
                current->unregisterSource(source);
    const bool automated = binding != nullptr && binding->enableAutomation();
    if (automated && isHostAutomatedList(unit, from))
        binding->unregisterHostAutomation();
    unit->setParentContainer(list);
    if (automated && isHostAutomatedList(unit, list))
        binding->registerHostAutomation();
    if (binding != nullptr)
        if (ModulationDatabase* next = databaseFor(unit, list))
            for (ModulationSource* source : binding->modulationSources())
                next->registerSource(source);
}

bool ComponentContainerMoveComponentCommand::execute(bool forward, int /*reason*/)
{
    const bool sameList = m_source == m_destination;
    if (forward) {
        Component* anchor = m_anchor;
        bool after = m_placeAfter != 0;
        for (const auto& [unit, next] : m_entries) {
            if (sameList) {
                // Without anchor the units go to the end.
                m_source->move(unit, anchor, anchor != nullptr && after, true);
            } else {
                m_source->remove(unit, false);
                rehome(unit, m_destination);
                if (anchor != nullptr)
                    m_destination->insert(unit, anchor, after, false);
                else
                    m_destination->append(unit, false);
                unit->syncPowerWithContainer();
            }
            anchor = unit;
            after = true;
        }
        return true;
    }
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Component* unit = it->first;
        Component* next = it->second;
        if (sameList) {
            if (next != nullptr)
                m_source->move(unit, next, false, false);
            else
                m_source->move(unit, m_source->last(), true, true);
        } else {
            m_destination->remove(unit, false);
            rehome(unit, m_source);
            if (next != nullptr)
                m_source->insert(unit, next, false, false);
            else
                m_source->append(unit, false);
            unit->syncPowerWithContainer();
        }
    }
    return true;
}

} // namespace OVN::VLTR::COMP

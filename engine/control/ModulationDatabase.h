#pragma once
// What the rack units ask of a modulation database: the sources it knows and the reset of
// the modulation a source has left on its targets. registerSource and unregisterSource run on
// the user-interface thread and wait for the database's lock; resetTargetsOfSource also runs
// on the audio thread (a unit switched off by host automation) and only tries the lock,
// doing nothing when it is busy.

#include "engine/database/ComponentContainer.h"
#include "platform/xml/Node.h"

namespace OVN::VLTR::COMP {
class Component;
class ModulationSource;
class ParameterBase;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::DB {

class ModulationDatabase {
public:
    virtual ~ModulationDatabase() = default;

    // Adds the source once; removes it when present.
    virtual void registerSource(OVN::VLTR::COMP::ModulationSource* source) = 0;
    virtual void unregisterSource(OVN::VLTR::COMP::ModulationSource* source) = 0;
    // Sets the modulation offset of every parameter the source modulates to 0.
    virtual void resetTargetsOfSource(OVN::VLTR::COMP::ModulationSource* source) = 0;

    // Connection edits, with undo commands (withUndo) or directly; nothing in the base.
    virtual void removeAllConnections(bool /*withUndo*/) {}
    // Every connection of the unit's parameters and of its sources.
    virtual void removeConnectionsOfComponent(OVN::VLTR::COMP::Component* /*unit*/, bool /*withUndo*/) {}
    virtual void removeConnectionsOfSource(OVN::VLTR::COMP::ModulationSource* /*source*/, bool /*withUndo*/) {}
    virtual void removeConnectionsToTarget(OVN::VLTR::COMP::ParameterBase* /*parameter*/, bool /*withUndo*/) {}

    // The "modulationdb" element below the given element; nothing in the base.
    virtual void writeXml(OVN::XML::Node /*parent*/) {}
    virtual void readXml(OVN::XML::Node /*node*/, bool /*flag*/) {}

    // The rack-level database's map of the container units' databases.
    virtual void registerContainerDatabase(ComponentContainer* /*container*/, ModulationDatabase* /*database*/) {}
    virtual void withdrawContainerDatabase(ComponentContainer* /*container*/) {}
    // The database that serves the units of the list: the rack-level one for the rack's own
    // list, a container unit's own one for its children; null for none.
    virtual ModulationDatabase* databaseForContainer(ComponentContainer* container)
    {
        return container != nullptr ? container->modulationDatabase() : nullptr;
    }
};

} // namespace OVN::VLTR::DB

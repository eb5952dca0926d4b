#pragma once
// The component preset store a components database embeds: it loads a named preset of a bank,
// or the first preset it holds for a unit's type, into a unit, and keeps the preset
// repositories it has read per unit type until the components database shuts down.
// User-interface thread.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/DatabaseOwner.h"

#include <cstdint>
#include <map>
#include <string>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class LocalPresetsDB : public DatabaseOwner, public BlockingUndoSubscriber {
public:
    // The presets read for one unit type: name to the preset's location.
    using PresetMap = std::map<std::string, std::string>;

    LocalPresetsDB() = default;
    ~LocalPresetsDB() override = default;

    // Nothing to link.
    void attach() override {}
    Database* rootDatabase() override { return m_database; }

    // Loads the preset into the unit without an undo step; false when there is no such preset
    // or it cannot be read. The store of this layer holds none.
    virtual bool loadComponentPreset(OVN::VLTR::COMP::Component* /*unit*/, const std::string& /*bank*/,
                                     const std::string& /*name*/)
    {
        return false;
    }
    // The first preset of the first bank held for the unit's type; false when there is none.
    virtual bool loadFirstComponentPreset(OVN::VLTR::COMP::Component* /*unit*/) { return false; }
    // Loads the preset into the unit as one undoable step ("Load Component Preset").
    virtual bool applyComponentPreset(OVN::VLTR::COMP::Component* /*unit*/, const std::string& /*bank*/,
                                      const std::string& /*name*/)
    {
        return false;
    }

    // The repositories read so far, by unit type.
    std::map<int32_t, PresetMap>& cachedPresets() { return m_cached; }
    // Lets go of the repositories held for the type.
    virtual void dropRepositories(int32_t typeId) { m_cached.erase(typeId); }
    // Every type's repositories, then the cache itself (the components database's shutdown).
    void dropAllRepositories();

private:
    std::map<int32_t, PresetMap> m_cached;
};

} // namespace OVN::VLTR::DB

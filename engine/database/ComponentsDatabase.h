#pragma once
// What the rack units ask of the components database: the registered name of a type, whether
// a type starts in mono, and the store of component presets. The registry itself implements
// it. User-interface thread.

#include "engine/database/DatabaseOwner.h"

#include <cstdint>

namespace OVN::VLTR::DB {

class LocalPresetsDB;

class ComponentsDatabase : public DatabaseOwner {
public:
    ~ComponentsDatabase() override = default;

    // The display name registered for the type id, owned by the registry; null when the type
    // is not registered.
    virtual const char* componentName(int32_t typeId) const = 0;
    // True when units of the type are not switched to stereo with a stereo rack input.
    virtual bool defaultsToMono(int32_t typeId) const = 0;
    // The store of the user's and the factory component presets; null when there is none.
    virtual LocalPresetsDB* localPresets() = 0;
};

} // namespace OVN::VLTR::DB

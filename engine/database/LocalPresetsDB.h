#pragma once
// What the rack units ask of the component preset store: loading a named preset of a bank, or
// the first preset the store holds for the unit's type, into a unit. User-interface thread.

#include <string>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class LocalPresetsDB {
public:
    virtual ~LocalPresetsDB() = default;

    // Loads the preset into the unit without an undo step; false when there is no such preset
    // or it cannot be read.
    virtual bool loadComponentPreset(OVN::VLTR::COMP::Component* unit, const std::string& bank,
                                     const std::string& name) = 0;
    // The first preset of the first bank held for the unit's type; false when there is none.
    virtual bool loadFirstComponentPreset(OVN::VLTR::COMP::Component* unit) = 0;
    // Loads the preset into the unit as one undoable step ("Load Component Preset").
    virtual bool applyComponentPreset(OVN::VLTR::COMP::Component* unit, const std::string& bank,
                                      const std::string& name) = 0;
};

} // namespace OVN::VLTR::DB

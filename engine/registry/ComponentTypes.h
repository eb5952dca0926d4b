#pragma once
// The table of every unit type the system knows, by category in registration order (type id,
// display name, unit class, unreleased flag), and the category registration functions that
// enter it into a components database. Types are registered with their class's descriptor
// when the folder owning the class has installed a factory for the type id; otherwise with a
// PlaceholderComponent descriptor. Unreleased types are registered only while the
// extra-components switch is on. User-interface thread (the thread that initialises the
// databases).

#include <cstddef>
#include <cstdint>
#include <span>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class ComponentsDatabase;

struct ComponentTypeEntry {
    int32_t typeId;
    const char* displayName;
    // The unit class that builds units of the type.
    const char* className;
    // Registered only while the extra-components switch is on.
    bool unreleased;
};

struct ComponentCategory {
    const char* key;
    std::span<const ComponentTypeEntry> entries;
};

// The fifteen categories in registration order ("Hidden" last).
std::span<const ComponentCategory> componentCategories();
// The table entry of a type id, or null.
const ComponentTypeEntry* findComponentType(int32_t typeId);

// Creates a new unit of a class; installed per type id by the folder that owns the class.
using ComponentFactory = COMP::Component* (*)();
// Makes later registrations of the type id create units with the factory (null: placeholder
// again). Call before the databases are initialised.
void setComponentFactory(int32_t typeId, ComponentFactory factory);

// The category registration functions, each entering its table in order.
void registerAmplifiers(ComponentsDatabase& database);
void registerCabinets(ComponentsDatabase& database);
void registerDelays(ComponentsDatabase& database);
void registerDistortions(ComponentsDatabase& database);
void registerDynamics(ComponentsDatabase& database);
void registerEqualizers(ComponentsDatabase& database);
void registerFilters(ComponentsDatabase& database);
void registerModifiers(ComponentsDatabase& database);
void registerModulationEffects(ComponentsDatabase& database);
void registerPitchEffects(ComponentsDatabase& database);
void registerReverbs(ComponentsDatabase& database);
void registerSpecialEffects(ComponentsDatabase& database);
void registerTools(ComponentsDatabase& database);
void registerLegacyComponents(ComponentsDatabase& database);
void registerHiddenComponents(ComponentsDatabase& database);
// All fifteen in the order above.
void registerComponentTypeTable(ComponentsDatabase& database);

} // namespace OVN::VLTR::DB

#pragma once
// The one function that registers every unit type of the system in a components database:
// the type table of every category, with each folder's unit classes where they exist. Runs
// on the thread that initialises the databases.

namespace OVN::VLTR::DB {

class ComponentsDatabase;

void registerAllComponentTypes(ComponentsDatabase& database);

} // namespace OVN::VLTR::DB

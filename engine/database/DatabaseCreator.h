#pragma once
// Base through which the instrument of a plug-in instance creates, initialises and destroys
// its root database; its root link is the database it owns. User-interface thread.

#include "engine/database/DatabaseOwner.h"

namespace OVN::VLTR::DB {

class DatabaseInstrument;

class DatabaseCreator : public DatabaseOwner {
public:
    DatabaseCreator() = default;
    // Destroys a database that destroyDatabase has not destroyed.
    ~DatabaseCreator() override;

    // Creates the root database and keeps it as this object's root link.
    void createDatabase();
    // Runs the root database's initialize.
    void initializeDatabase(DatabaseInstrument* instrument);
    // Shuts the root database down when it was initialised, then destroys it.
    void destroyDatabase();
};

} // namespace OVN::VLTR::DB

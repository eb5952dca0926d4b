#include "engine/database/DatabaseCreator.h"

#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"

namespace OVN::VLTR::DB {

DatabaseCreator::~DatabaseCreator()
{
    destroyDatabase();
}

void DatabaseCreator::createDatabase()
{
    destroyDatabase();
    attachRoot(this, new Database());
}

void DatabaseCreator::initializeDatabase(DatabaseInstrument* instrument)
{
    if (m_database == nullptr)
        return;
    if (instrument != nullptr && m_database->instrument() == nullptr)
        m_database->setInstrument(instrument);
    m_database->initialize();
}

void DatabaseCreator::destroyDatabase()
{
    Database* root = m_database;
    if (root == nullptr)
        return;
    m_database = nullptr;
    root->shutdownIfInitialized();
    delete root;
}

} // namespace OVN::VLTR::DB

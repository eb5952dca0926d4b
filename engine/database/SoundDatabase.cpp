#include "engine/database/SoundDatabase.h"

#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"

namespace OVN::VLTR::DB {

void SoundDatabase::attach()
{
    adopt(&m_rack);
}

int32_t SoundDatabase::enginePowerState() const
{
    DatabaseInstrument* instrument = m_database != nullptr ? m_database->instrument() : nullptr;
    if (instrument == nullptr || !instrument->isInitialized() || !instrument->isEngineRunning())
        return kPowerNotReady;
    return m_enginePowerState;
}

} // namespace OVN::VLTR::DB

#pragma once
// What the rack units ask of the real-time control database: the rack-level modulation
// database and the rack-level controller database (its host-automation database is reached
// through HostAutomationDatabase::forRoot). The control databases implement it.
// User-interface thread, except where the databases say otherwise.

#include "engine/database/DatabaseOwner.h"
#include "platform/xml/Node.h"

#include <mutex>

namespace OVN::GP {
class Stream;
}

namespace OVN::VLTR::DB {

class ModulationDatabase;
class MacroControlDatabase;

class RealTimeControlDatabase : public DatabaseOwner {
public:
    ~RealTimeControlDatabase() override = default;

    virtual ModulationDatabase* modulationDatabase() = 0;
    virtual MacroControlDatabase* controllerDatabase() = 0;

    // Its part of a sound document, after the sound database's part; nothing in the base.
    virtual void writeXml(OVN::XML::Node /*parent*/) {}
    virtual void readXml(OVN::XML::Node /*parent*/, bool /*flag*/) {}
    // Its chunk blocks of the binary sound form; false when the stream did not hold them.
    virtual bool readBinary(OVN::GP::Stream& /*stream*/, bool /*flag*/) { return true; }

    // Serialises the removal of a unit's control assignments between the user-interface
    // thread and the undo buffer's worker, which removes them when it drops a deletion.
    std::recursive_mutex& controlLock() { return m_controlLock; }

private:
    std::recursive_mutex m_controlLock;
};

} // namespace OVN::VLTR::DB

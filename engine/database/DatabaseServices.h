#pragma once
// What the root database needs of the subsystems above the engine: the instrument that owns
// it, the foot-controller interfaces, and the creation and life cycle of the sub-databases
// built by higher folders. The application installs one DatabaseFactory at start-up; tests
// install fakes. User-interface thread.

#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/UIDatabase.h"

#include <cstdint>
#include <memory>

namespace OVN::VLTR::DB {

class SoundDatabase;

// The instrument of one plug-in instance as its root database uses it.
class DatabaseInstrument {
public:
    virtual ~DatabaseInstrument() = default;
    virtual bool isInitialized() const = 0;
    // True when the instrument's plug-in engine exists and runs.
    virtual bool isEngineRunning() const = 0;
    // Raises the engine's suspend count by one when the engine exists.
    virtual void suspendEngine() = 0;
    // The processing load the host interface measures, in percent (0..100).
    virtual float cpuUsage() const = 0;
    // The rate at which the host exchanges audio with the host interface.
    virtual uint32_t hostSampleRate() const = 0;
};

// One foot-controller interface of the instance.
class FootControllerInterface {
public:
    virtual ~FootControllerInterface() = default;
    virtual void setSampleRate(float rate) = 0;
    virtual void connect(DatabaseInstrument* instrument) = 0;
    virtual void stop() = 0;
};

// Creates the parts of a root database; every method may return null where the part is not
// available, and the root then runs without it.
class DatabaseFactory {
public:
    virtual ~DatabaseFactory() = default;

    virtual std::unique_ptr<FootControllerInterface> newStompvane2Interface() { return nullptr; }
    virtual std::unique_ptr<FootControllerInterface> newStompvane3Interface() { return nullptr; }
    virtual std::unique_ptr<UIDatabase> newUIDatabase() { return nullptr; }
    virtual std::unique_ptr<RealTimeControlDatabase> newRealTimeControlDatabase() { return nullptr; }
    // Prepares the real-time control database and links its remote-control events to the
    // sound database.
    virtual void prepareRealTimeControlDatabase(RealTimeControlDatabase& /*control*/,
                                                SoundDatabase& /*sound*/)
    {
    }
    // Clears the event database of the real-time control database.
    virtual void clearEventDatabase(RealTimeControlDatabase& /*control*/) {}
    virtual std::unique_ptr<ComponentsDatabase> newComponentsDatabaseVT() { return nullptr; }
    // Reads the mono setting, registers the component types and reads the favourites.
    virtual void startComponentsDatabase(ComponentsDatabase& /*components*/) {}
    // Writes the favourites and flushes the deferred deletions.
    virtual void shutdownComponentsDatabase(ComponentsDatabase& /*components*/) {}
    // The preset manager's sound taxonomy tables.
    virtual void initializeSoundTaxonomy() {}
};

} // namespace OVN::VLTR::DB

#include "engine/database/Database.h"

#include "engine/control/MacroControlDatabase.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/DatabaseServices.h"
#include "engine/database/SoundDatabase.h"
#include "engine/database/UIDatabase.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoTransactionScope.h"

#include <atomic>
#include <stdexcept>

namespace OVN::VLTR::DB {

namespace {

// Changed only on the thread that creates and destroys plug-in instances.
std::atomic<int32_t> g_liveCount{0};
std::atomic<DatabaseFactory*> g_factory{nullptr};

} // namespace

Database::Database() : m_instanceNumber(g_liveCount.fetch_add(1))
{
}

Database::~Database()
{
    // The history may still hold deletions in effect: dropped now, while every database they
    // reach lives, their units go to deferred deletion and are freed with the queue below.
    if (m_undoBuffer)
        m_undoBuffer->clearHistory();
    DatabaseFactory* factory = g_factory.load();
    if (factory != nullptr && m_componentsDatabase)
        factory->shutdownComponentsDatabase(*m_componentsDatabase);
    m_soundDatabase.reset();
    m_componentsDatabase.reset();
    m_realTimeControlDatabase.reset();
    m_uiDatabase.reset();
    m_undoBuffer.reset();
    g_liveCount.fetch_sub(1);
}

void Database::setFactory(DatabaseFactory* factory)
{
    g_factory.store(factory);
}

DatabaseFactory* Database::factory()
{
    return g_factory.load();
}

int32_t Database::liveCount()
{
    return g_liveCount.load();
}

void Database::attach()
{
    if (m_uiDatabase)
        adopt(m_uiDatabase.get());
    if (m_componentsDatabase)
        adopt(m_componentsDatabase.get());
    if (m_realTimeControlDatabase)
        adopt(m_realTimeControlDatabase.get());
    if (m_soundDatabase)
        adopt(m_soundDatabase.get());
}

void Database::initialize()
{
    DatabaseFactory* factory = g_factory.load();

    if (factory != nullptr) {
        m_stompvane2 = factory->newStompvane2Interface();
        m_stompvane3 = factory->newStompvane3Interface();
        m_uiDatabase = factory->newUIDatabase();
    }
    m_soundDatabase = std::make_unique<SoundDatabase>();
    if (factory != nullptr) {
        m_realTimeControlDatabase = factory->newRealTimeControlDatabase();
        if (m_realTimeControlDatabase)
            factory->prepareRealTimeControlDatabase(*m_realTimeControlDatabase, *m_soundDatabase);
        m_componentsDatabase = factory->newComponentsDatabaseVT();
        if (m_componentsDatabase)
            factory->startComponentsDatabase(*m_componentsDatabase);
    }

    // A command that fails inside the buffer raises UndoSyncError, which the subscribers catch.
    m_undoBuffer = std::make_unique<OVN::PM::UndoBuffer>();
    m_undoBuffer->setStrictMode(true);
    m_undoBuffer->lock();
    m_undoBuffer->setMaxEntries(kUndoMaxEntries);
    m_undoBuffer->setMaxMemory(kUndoMaxMemory);
    m_undoBuffer->unlock();

    if (m_sampleRate != kInitialSampleRate || m_blockSize != kInitialBlockSize)
        applySampleRate(kInitialSampleRate, kInitialBlockSize);

    attachRoot(this, this);

    m_undoBuffer->setRecording(true);
    if (factory != nullptr)
        factory->initializeSoundTaxonomy();
    m_initialized = true;
}

void Database::shutdownIfInitialized()
{
    if (m_initialized)
        shutdown();
}

void Database::shutdown()
{
    m_initialized = false;
    if (m_instrument != nullptr)
        m_instrument->suspendEngine();

    DatabaseFactory* factory = g_factory.load();
    if (m_soundDatabase)
        m_soundDatabase->setEnginePowerState(SoundDatabase::kPowerPassThrough);
    if (factory != nullptr && m_realTimeControlDatabase)
        factory->clearEventDatabase(*m_realTimeControlDatabase);
    if (factory != nullptr && m_componentsDatabase)
        factory->shutdownComponentsDatabase(*m_componentsDatabase);
    if (m_undoBuffer)
        m_undoBuffer->clearHistory();
    if (m_soundDatabase)
        m_soundDatabase->rack().removeAllComponents();

    for (FootControllerInterface* controller : {m_stompvane2.get(), m_stompvane3.get()}) {
        if (controller != nullptr)
            controller->stop();
    }
    m_stompvane2.reset();
    m_stompvane3.reset();
}

void Database::setSampleRate(float rate, int32_t blockSize)
{
    if (rate == m_sampleRate && blockSize == m_blockSize)
        return;
    applySampleRate(rate, blockSize);
}

void Database::applySampleRate(float rate, int32_t blockSize)
{
    m_sampleRate = rate;
    m_blockSize = blockSize;
    for (FootControllerInterface* controller : {m_stompvane2.get(), m_stompvane3.get()}) {
        if (controller != nullptr)
            controller->setSampleRate(rate);
    }
    if (SoundDatabase* sound = soundDatabase())
        sound->rack().prepareUnits(rate, blockSize);
}

void Database::connectFootControllers()
{
    for (FootControllerInterface* controller : {m_stompvane2.get(), m_stompvane3.get()}) {
        if (controller != nullptr)
            controller->connect(m_instrument);
    }
}

bool Database::isInstrumentInitialized() const
{
    return m_instrument != nullptr && m_instrument->isInitialized();
}

float Database::cpuUsage() const
{
    if (m_instrument == nullptr)
        throw std::logic_error("cpuUsage: no instrument");
    return m_instrument->cpuUsage();
}

float Database::hostSampleRate() const
{
    if (m_instrument == nullptr)
        throw std::logic_error("hostSampleRate: no instrument");
    return static_cast<float>(m_instrument->hostSampleRate());
}

void Database::loadXml(OVN::XML::Node node, bool flag)
{
    OVN::PM::UndoTransactionScope transaction(this, "Load");
    RealTimeControlDatabase* control = realTimeControlDatabase();
    if (control != nullptr)
        if (ModulationDatabase* modulation = control->modulationDatabase())
            modulation->removeAllConnections(true);
    SoundDatabase* sound = soundDatabase();
    if (sound != nullptr)
        sound->readXml(node, flag);
    if (control != nullptr) {
        control->readXml(node, flag);
        if (MacroControlDatabase* controllers = control->controllerDatabase())
            controllers->relinkAssignments();
    }
    if (sound != nullptr) {
        sound->clearModified();
        sound->rack().triggerMacrosUIUpdateUndoAction();
    }
}

void Database::writeXml(OVN::XML::Node node)
{
    if (SoundDatabase* sound = soundDatabase())
        sound->writeXml(node);
    if (RealTimeControlDatabase* control = realTimeControlDatabase())
        control->writeXml(node);
}

void Database::loadBinary(OVN::GP::Stream& stream, bool flag)
{
    // A damaged rack block is refused before anything (the modulation connections included)
    // is touched.
    if (SoundDatabase* sound = soundDatabase(); sound != nullptr && !sound->rackDocument().checkBinary(stream))
        return;
    OVN::PM::UndoTransactionScope transaction(this, "Load");
    RealTimeControlDatabase* control = realTimeControlDatabase();
    if (control != nullptr)
        if (ModulationDatabase* modulation = control->modulationDatabase())
            modulation->removeAllConnections(true);
    SoundDatabase* sound = soundDatabase();
    if (sound != nullptr)
        sound->readBinary(stream);
    if (control != nullptr) {
        control->readBinary(stream, flag);
        if (MacroControlDatabase* controllers = control->controllerDatabase())
            controllers->relinkAssignments();
    }
    if (sound != nullptr)
        sound->clearModified();
}

void Database::clearUndoHistoryIfPending()
{
    if (!m_clearUndoHistoryPending)
        return;
    m_clearUndoHistoryPending = false;
    if (m_undoBuffer)
        m_undoBuffer->clearHistory();
}

} // namespace OVN::VLTR::DB

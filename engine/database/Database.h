#pragma once
// The root database of one plug-in instance: it creates and owns the sub-databases (user
// interface, sound with the document rack, component types, real-time control), the undo
// buffer, the time-info broadcaster and the two foot-controller interfaces, and holds the
// rack's sample rate and block size. Every linked object reaches it through its root link.
// User-interface thread; the broadcaster is also used by the audio thread.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/time/TimeInfoBroadcaster.h"
#include "platform/xml/Node.h"

#include <cstdint>
#include <memory>

namespace OVN::PM {
class UndoBuffer;
}
namespace OVN::GP {
class Stream;
}

namespace OVN::VLTR::DB {

class UIDatabase;
class SoundDatabase;
class ComponentsDatabase;
class RealTimeControlDatabase;
class DatabaseFactory;
class DatabaseInstrument;
class FootControllerInterface;

class Database : public DatabaseOwner, public BlockingUndoSubscriber {
public:
    static constexpr float kInitialSampleRate = 88200.0f;
    static constexpr int32_t kInitialBlockSize = 128;
    static constexpr int32_t kUndoMaxEntries = 20;
    static constexpr int32_t kUndoMaxMemory = 2097152;

    // Takes the next instance number; creates nothing (initialize does).
    Database();
    // Shuts the components database down, then destroys the sub-databases and the buffer.
    ~Database() override;

    // The process-wide factory of the parts built above the engine; may be null.
    static void setFactory(DatabaseFactory* factory);
    static DatabaseFactory* factory();
    // How many root databases exist.
    static int32_t liveCount();

    // Adopts the sub-databases: user interface, components, real-time control, sound.
    void attach() override;
    // Creates the parts, sets 88200 Hz / 128 frames, links itself and starts undo recording.
    virtual void initialize();
    virtual void shutdownIfInitialized();

    // Null where the instance has no such database.
    virtual UIDatabase* uiDatabase() { return m_uiDatabase.get(); }
    virtual SoundDatabase* soundDatabase() { return m_soundDatabase.get(); }
    virtual ComponentsDatabase* componentsDatabase() { return m_componentsDatabase.get(); }
    virtual RealTimeControlDatabase* realTimeControlDatabase() { return m_realTimeControlDatabase.get(); }

    // Undo-subscriber side: the buffer this root owns, and itself.
    OVN::PM::UndoBuffer* undoBuffer() override { return m_undoBuffer.get(); }
    Database* rootDatabase() override { return this; }

    void setInstrument(DatabaseInstrument* instrument) { m_instrument = instrument; }
    DatabaseInstrument* instrument() const { return m_instrument; }
    bool isInstrumentInitialized() const;
    // Hands the instrument to both foot-controller interfaces.
    void connectFootControllers();
    // The instrument must be set.
    float cpuUsage() const;
    float hostSampleRate() const;

    // Nothing when both are unchanged; otherwise stores them, tells the foot controllers the
    // rate and has the document rack prepare every unit.
    void setSampleRate(float rate, int32_t blockSize);
    // -1 and 0 until a rate is set.
    float sampleRate() const { return m_sampleRate; }
    int32_t blockSize() const { return m_blockSize; }
    // The processing mode (2, never changed); the input and output unit reads it.
    int32_t channelSetting() const { return m_channelSetting; }
    int32_t instanceNumber() const { return m_instanceNumber; }
    bool isInitialized() const { return m_initialized; }

    OVN::VLTR::TimeInfoBroadcaster& timeInfoBroadcaster() { return m_timeInfoBroadcaster; }

    void setReadingStateChunk(bool on) { m_readingStateChunk = on; }
    bool isReadingStateChunk() const { return m_readingStateChunk; }
    void setClearUndoHistoryPending(bool on) { m_clearUndoHistoryPending = on; }
    bool isClearUndoHistoryPending() const { return m_clearUndoHistoryPending; }
    // Clears the undo history when a clear is pending.
    void clearUndoHistoryIfPending();

    // The whole sound document: the sound database's part, then the real-time control
    // database's part. Loading is one undoable step ("Load") that first removes every
    // modulation connection of the rack level.
    void loadXml(OVN::XML::Node node, bool flag);
    void writeXml(OVN::XML::Node node);
    void loadBinary(OVN::GP::Stream& stream, bool flag);

    FootControllerInterface* stompvane2Interface() const { return m_stompvane2.get(); }
    FootControllerInterface* stompvane3Interface() const { return m_stompvane3.get(); }

protected:
    void shutdown();
    void applySampleRate(float rate, int32_t blockSize);

    std::unique_ptr<UIDatabase> m_uiDatabase;
    std::unique_ptr<SoundDatabase> m_soundDatabase;
    std::unique_ptr<ComponentsDatabase> m_componentsDatabase;
    std::unique_ptr<RealTimeControlDatabase> m_realTimeControlDatabase;
    DatabaseInstrument* m_instrument = nullptr;
    std::unique_ptr<OVN::PM::UndoBuffer> m_undoBuffer;
    int32_t m_blockSize = 0;
    float m_sampleRate = -1.0f;
    OVN::VLTR::TimeInfoBroadcaster m_timeInfoBroadcaster;
    bool m_initialized = false;
    int32_t m_channelSetting = 2;
    std::unique_ptr<FootControllerInterface> m_stompvane2;
    std::unique_ptr<FootControllerInterface> m_stompvane3;
    int32_t m_instanceNumber = 0;
    bool m_readingStateChunk = false;
    bool m_clearUndoHistoryPending = false;
};

} // namespace OVN::VLTR::DB

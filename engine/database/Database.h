#pragma once
// The root database of one plug-in instance as the rack units see it: the four sub-databases
// (answered by virtual accessors, so that the root that creates and owns them, and test
// doubles, supply them), the rack's sample rate and block size and the time-info
// broadcaster. Read on the user-interface thread; the broadcaster is also used by the
// audio thread.

#include "engine/database/DatabaseOwner.h"
#include "engine/time/TimeInfoBroadcaster.h"

#include <cstdint>

namespace OVN::VLTR::DB {

class UIDatabase;
class SoundDatabase;
class ComponentsDatabase;
class RealTimeControlDatabase;

class Database : public DatabaseOwner {
public:
    Database() = default;
    ~Database() override = default;

    // Null where the instance has no such database.
    virtual UIDatabase* uiDatabase() { return nullptr; }
    virtual SoundDatabase* soundDatabase() { return nullptr; }
    virtual ComponentsDatabase* componentsDatabase() { return nullptr; }
    virtual RealTimeControlDatabase* realTimeControlDatabase() { return nullptr; }

    // -1 and 0 until the host has set a rate.
    float sampleRate() const { return m_sampleRate; }
    int32_t blockSize() const { return m_blockSize; }
    // The input channel setting (2 until changed).
    int32_t channelSetting() const { return m_channelSetting; }

    OVN::VLTR::TimeInfoBroadcaster& timeInfoBroadcaster() { return m_timeInfoBroadcaster; }

protected:
    float m_sampleRate = -1.0f;
    int32_t m_blockSize = 0;
    int32_t m_channelSetting = 2;
    OVN::VLTR::TimeInfoBroadcaster m_timeInfoBroadcaster;
};

} // namespace OVN::VLTR::DB

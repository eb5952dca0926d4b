#pragma once
// The sound database: it holds the document rack, the engine power state, the global
// metronome and MIDI channel settings and the document-changed mark. Edits of views,
// automation settings and parameters set the mark, on the user-interface thread and, through
// parameter changes, on the audio thread; everything else runs on the user-interface thread.

#include "engine/database/DatabaseOwner.h"
#include "engine/database/Rack.h"
#include "engine/document/RackDocument.h"
#include "platform/xml/Node.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace OVN::GP {
class Stream;
}

namespace OVN::VLTR::DB {

class SoundDatabase : public DatabaseOwner {
public:
    // Engine power states.
    static constexpr int32_t kPowerPassThrough = 0;
    static constexpr int32_t kPowerProcessing = 1;
    static constexpr int32_t kPowerMuted = 2;
    static constexpr int32_t kPowerNotReady = 3;

    SoundDatabase() = default;
    ~SoundDatabase() override = default;

    // Links the document rack.
    void attach() override;

    Rack& rack() { return m_rack; }
    RackDocument& rackDocument() { return m_rackDocument; }

    // Appends the "sound-database" element (MIDI channel and global metronome) to the
    // parent, then the rack document ("vt-rack") beside it.
    void writeXml(OVN::XML::Node parent);
    // Reads "sound-database" below the parent, only while the root restores a host state
    // chunk (the settings belong to the session, not to a sound), then the rack document
    // (also when "sound-database" is missing); complete only for a host session restore.
    void readXml(OVN::XML::Node parent, bool complete);
    // The older binary form is the rack's block alone; false when it was refused.
    bool readBinary(OVN::GP::Stream& stream);

    // kPowerNotReady while the root has no instrument, the instrument is not ready or its
    // engine does not run; else the stored state.
    int32_t enginePowerState() const;
    int32_t storedEnginePowerState() const { return m_enginePowerState; }
    void setEnginePowerState(int32_t state) { m_enginePowerState = state; }

    // Engine power: process (instrument initialisation, the editor's power switch) and pass
    // the input through (shutdown, the editor's power switch).
    void setProcessing() { m_enginePowerState = kPowerProcessing; }
    void setPassThrough() { m_enginePowerState = kPowerPassThrough; }

    bool globalMetronome() const { return m_globalMetronome; }
    // Nothing when the switch has that value already; switching it off first lets the
    // metronome refresh its tempo timing, since its tempo follows the sound again.
    void setGlobalMetronome(bool on);
    // What refreshes the metronome's tempo timing; installed by the layer that owns the
    // metronome (none by default).
    void setMetronomeTempoRefresh(std::function<void()> refresh) { m_metronomeTempoRefresh = std::move(refresh); }
    // 0 to 15 for channels 1 to 16; above 15 accepts every channel.
    int32_t midiChannel() const { return m_midiChannel; }
    void setMidiChannel(int32_t channel) { m_midiChannel = channel; }

    // Input and output defaults: the input/output unit's channel switches, levels, gate and
    // limiter, stored as the user's registry values and applied to every new instance.
    // Parameters the unit lacks are skipped; registry failures are not reported.
    void loadInOutDefaults();
    void saveInOutDefaults();
    bool rackLoadedFlag() const { return m_rackLoadedFlag; }
    void setRackLoadedFlag(bool on) { m_rackLoadedFlag = on; }

    bool isModified() const { return m_modified.load(std::memory_order_acquire); }
    // Sets the mark; a set mark stays as it is.
    void markModified()
    {
        if (!m_modified.load(std::memory_order_relaxed))
            m_modified.store(true, std::memory_order_release);
    }
    void clearModified() { m_modified.store(false, std::memory_order_release); }

private:
    Rack m_rack;
    RackDocument m_rackDocument{m_rack};
    std::function<void()> m_metronomeTempoRefresh;
    int32_t m_enginePowerState = kPowerNotReady;
    bool m_rackLoadedFlag = false;
    bool m_globalMetronome = false;
    int32_t m_midiChannel = 16;
    std::atomic<bool> m_modified{false};
};

} // namespace OVN::VLTR::DB

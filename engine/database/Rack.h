#pragma once
// The document rack as the rack units see it: the rack's own top-level unit list, the fixed
// units the units ask about (the input and output unit, the global-effects container), the
// selection and the control databases of the top level, and the document lock that undoable
// edits take while they change the rack. User-interface thread; the audio thread never takes
// the document lock.

#include "engine/database/ComponentContainer.h"
#include "engine/database/DatabaseOwner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::AUDIO {
class Rack;
}

namespace OVN::VLTR::DB {

class Rack : public DatabaseOwner, public ComponentContainer {
public:
    Rack();
    ~Rack() override;

    // The rack's own list: the real-time control database's controller and modulation
    // databases.
    MacroControlDatabase* controllerDatabase() override;
    ModulationDatabase* modulationDatabase() override;

    // The top-level list.
    ComponentContainer* ownContainer() { return this; }

    // Fixed units; null until they exist.
    OVN::VLTR::COMP::Component* inOutUnit() const { return m_inOut; }
    void setInOutUnit(OVN::VLTR::COMP::Component* unit) { m_inOut = unit; }
    OVN::VLTR::COMP::Component* globalFxUnit() const { return m_globalFx; }
    void setGlobalFxUnit(OVN::VLTR::COMP::Component* unit) { m_globalFx = unit; }
    // The child list of the global-effects container; null without one.
    ComponentContainer* globalFxContainer() const;

    // True when the input and output unit has both input channels on ("LC" and "RC").
    bool isStereoInput() const;

    // Selection: units in the order they were added, each at most once.
    bool isSelected(const OVN::VLTR::COMP::Component* unit) const;
    // Removes the unit, then each of its partners the same way.
    void deselect(OVN::VLTR::COMP::Component* unit);
    // With clearFirst every unit is deselected first; with select the unit and then each of
    // its partners are added when missing; without select the unit is deselected.
    void selectComponent(OVN::VLTR::COMP::Component* unit, bool select, bool clearFirst);
    const std::vector<OVN::VLTR::COMP::Component*>& selection() const { return m_selection; }

    // Readers share it; commands that restructure the rack hold it exclusively.
    std::shared_mutex& documentLock() { return m_documentLock; }

    // Structure changes: the audio graph is rebuilt once, when the outermost change ends.
    void beginStructureChange() { ++m_structureChangeDepth; }
    void endStructureChange();
    uint32_t structureChangeDepth() const { return m_structureChangeDepth; }
    // Brackets a bulk edit of the units (on opens, off closes a structure change).
    void setCompilationSuppressed(bool on);
    // Rebuilds the audio graph when no structure change is open; with rackChanged the
    // rack-changed flag is raised.
    void rebuildAudioGraph(bool rackChanged);
    int32_t rebuildCount() const { return m_rebuildCount; }
    // Set when the rack's content changed; taken by the editor.
    void markRackChanged() { m_rackChanged.store(true, std::memory_order_release); }
    bool takeRackChanged() { return m_rackChanged.exchange(false, std::memory_order_acq_rel); }

    // Prepares every unit of the rack, depth first, for the rate and block size.
    void prepareUnits(float sampleRate, int32_t blockSize);
    // How often prepareUnits ran (diagnostics and tests).
    int32_t prepareCount() const { return m_prepareCount; }

    // The audio rack that runs this document's units; null until one is installed. Installed
    // on the user-interface thread before audio runs; read on the audio thread.
    OVN::VLTR::AUDIO::Rack* audioRack() const { return m_audioRack.get(); }
    void setAudioRack(std::unique_ptr<OVN::VLTR::AUDIO::Rack> rack);

private:
    std::unique_ptr<OVN::VLTR::AUDIO::Rack> m_audioRack;
    std::shared_mutex m_documentLock;
    int32_t m_prepareCount = 0;
    OVN::VLTR::COMP::Component* m_inOut = nullptr;
    OVN::VLTR::COMP::Component* m_globalFx = nullptr;
    std::vector<OVN::VLTR::COMP::Component*> m_selection;
    uint32_t m_structureChangeDepth = 0;
    int32_t m_rebuildCount = 0;
    std::atomic<bool> m_rackChanged{false};
};

} // namespace OVN::VLTR::DB

#pragma once
// The document rack: the top-level list of units (the fixed units and the user's chain between
// them), every structural edit of it (undoable for the user, direct for document readers and
// units that manage companions), the bracketing that rebuilds the embedded audio rack's
// process lists once per outermost change, the selection and the position queries. It is the
// undo subscriber through which its edits are recorded. User-interface thread; the audio
// thread never takes the document lock and only runs the audio rack's swapped-in lists.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/rack/DocumentLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::AUDIO {
class Rack;
}

namespace OVN::VLTR::DB {

class Rack : public DatabaseOwner, public BlockingUndoSubscriber, public ComponentContainer {
public:
    // Type ids of the fixed units and of the units the rack treats specially.
    static constexpr int32_t kInOutTypeId = 100;
    static constexpr int32_t kAudioInTypeId = 2000;
    static constexpr int32_t kTunerTypeId = 4000;
    static constexpr int32_t kRemotePanelTypeId = 6000;
    static constexpr int32_t kMetronomeTypeId = 12000;
    static constexpr int32_t kLoopStationTypeId = 53000;
    static constexpr int32_t kPresetVolumeTypeId = 55000;
    static constexpr int32_t kStompvane2TypeId = 63000;
    static constexpr int32_t kAmpAnalyserTypeId = 66000;
    static constexpr int32_t kTapeDeck1TypeId = 69000;
    static constexpr int32_t kTapeDeck2TypeId = 70000;
    static constexpr int32_t kStompvane3TypeId = 83000;
    static constexpr int32_t kStompvaneManagerTypeId = 89000;
    static constexpr int32_t kGlobalFxTypeId = 99000;
    static constexpr int32_t kSidechainInputTypeId = 141000;
    static constexpr int32_t kMacrosTypeId = 153000;
    // The order in which addFixedComponents creates the fixed units.
    static constexpr int32_t kFixedUnitOrder[] = {
        kMacrosTypeId,   kStompvaneManagerTypeId, kRemotePanelTypeId, kStompvane2TypeId, kStompvane3TypeId,
        kAudioInTypeId,  kInOutTypeId,            kTapeDeck1TypeId,   kSidechainInputTypeId, kTunerTypeId,
        kMetronomeTypeId, kAmpAnalyserTypeId,     kGlobalFxTypeId,    kTapeDeck2TypeId,  kPresetVolumeTypeId,
    };

    using RackChangedCallback = std::function<void()>;

    // An empty list, depth 0 and its own audio rack (whose background worker starts here).
    Rack();
    ~Rack() override;

    // ---- links ----
    // Gives the audio rack the root link.
    void attach() override;
    Database* rootDatabase() override { return m_database; }

    // ---- list ----
    // A new unit of a registered type, linked to the root and in no list; null otherwise.
    OVN::VLTR::COMP::Component* createComponent(uint32_t typeId) override;
    // The real-time control database's controller and modulation databases.
    MacroControlDatabase* controllerDatabase() override;
    ModulationDatabase* modulationDatabase() override;
    ComponentContainer* ownContainer() { return this; }

    // ---- fixed units (null until they exist) ----
    OVN::VLTR::COMP::Component* fixedUnit(int32_t typeId) const;
    OVN::VLTR::COMP::Component* inOutUnit() const { return fixedUnit(kInOutTypeId); }
    void setInOutUnit(OVN::VLTR::COMP::Component* unit) { m_fixedUnits[kInOutTypeId] = unit; }
    OVN::VLTR::COMP::Component* audioInUnit() const { return fixedUnit(kAudioInTypeId); }
    void setAudioInUnit(OVN::VLTR::COMP::Component* unit) { m_fixedUnits[kAudioInTypeId] = unit; }
    OVN::VLTR::COMP::Component* globalFxUnit() const { return fixedUnit(kGlobalFxTypeId); }
    void setGlobalFxUnit(OVN::VLTR::COMP::Component* unit) { m_fixedUnits[kGlobalFxTypeId] = unit; }
    OVN::VLTR::COMP::Component* footControllerManager() const { return fixedUnit(kStompvaneManagerTypeId); }
    // The child list of the global-effects container; null without one.
    ComponentContainer* globalFxContainer() const;
    OVN::VLTR::COMP::Component* loopStation() const { return m_loopStation; }
    // The loop station calls it when it enters (unit) and leaves (null) the rack.
    void setLoopStation(OVN::VLTR::COMP::Component* unit) { m_loopStation = unit; }
    bool fixedUnitsAdded() const { return m_fixedUnitsAdded; }
    // Set by the rack document readers and paste while they run: new units keep the state read.
    void setLoading(bool on) { m_loading = on; }
    bool isLoading() const { return m_loading; }
    int32_t serialCounter() const { return m_serialCounter; }

    // ---- undoable edits ----
    // Places the unit before or after position, else at the default position (useDefaultPosition),
    // else at the end; a listed unit is moved instead, an inactive one is configured first.
    void insertComponent(OVN::VLTR::COMP::Component* unit, bool switchOn, OVN::VLTR::COMP::Component* position,
                         bool useDefaultPosition, bool withPartners, bool before, bool loadDefaultPreset);
    void insertComponentAtEnd(OVN::VLTR::COMP::Component* unit, bool withPartners);
    void insertComponentBefore(OVN::VLTR::COMP::Component* position, OVN::VLTR::COMP::Component* unit,
                               bool withPartners);
    void insertComponentAfter(OVN::VLTR::COMP::Component* position, OVN::VLTR::COMP::Component* unit,
                              bool withPartners);
    // The unit's partners, each directly behind the previous one.
    void insertPartners(OVN::VLTR::COMP::Component* unit);
    // Without target the unit goes to the default position; nothing when there is none.
    void moveComponent(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* target, bool before);
    void moveComponentTo(OVN::VLTR::COMP::Component* target, OVN::VLTR::COMP::Component* unit, bool before);
    // Partners first (last first), then the unit; with deleteIt the unit's deletion is recorded
    // too, so that it is freed once the history lets it go.
    void removeComponent(OVN::VLTR::COMP::Component* unit, bool deleteIt);
    void removeFromRack(OVN::VLTR::COMP::Component* unit);
    void appendComponent(OVN::VLTR::COMP::Component* unit, bool switchOn, bool withPartners, bool loadDefaultPreset);
    // Serial, rack, binding, activation, parameters; the history owns the unit from here on.
    void configureComponent(OVN::VLTR::COMP::Component* unit);
    // Removes every unit that is not fixed (undoable) and resets the preset volume.
    void clearRack();
    void removeAllNonFixComponents();
    // Adds the unit's companion units (a cabinet behind an amplifier) when it wants them.
    void insertCompanions(OVN::VLTR::COMP::Component* unit, bool switchOn);
    // The browser's insertion of a unit type with a preset: appended without selection, or
    // replacing the selected unit(s); one selected unit of the same type takes the preset.
    void insertComponentOfType(int32_t typeId, const std::string& presetName, const std::string& bankName);
    // Matches the stereo switches of the user's units (and of the global effects) to the
    // rack's input, as one undoable step.
    void updateStereoParameters();

    // ---- direct edits, not recorded ----
    // Only before a position (given or default); nothing otherwise.
    void insertComponentDirect(OVN::VLTR::COMP::Component* unit, bool switchOn, OVN::VLTR::COMP::Component* position,
                               bool useDefaultPosition, bool withPartners, bool before, bool loadDefaultPreset);
    void removeComponentDirect(OVN::VLTR::COMP::Component* unit, bool deleteIt);

    // ---- whole rack ----
    // Creates the fixed units once (the instrument's start-up); types the registry does not
    // know are left out. The undo history is empty afterwards.
    void addFixedComponents();
    // Shutdown: empties the list; every unit ends in deferred deletion.
    void removeAllComponents();
    // Every unit is prepared for the rate and block size (switched off meanwhile when on), then
    // the audio rack.
    void setSampleRate(float sampleRate, int32_t blockSize);
    void prepareUnits(float sampleRate, int32_t blockSize) { setSampleRate(sampleRate, blockSize); }
    // How often the units were prepared (diagnostics and tests).
    int32_t prepareCount() const { return m_prepareCount; }
    // Tells the macros unit's user interface that a sound was loaded (undoable marker).
    void triggerMacrosUIUpdateUndoAction();

    // ---- structure changes and the rebuild ----
    // Executes one suppression command (on opens, off closes a bracket); without undo buffer
    // the depth is counted directly.
    void setCompilationSuppressed(bool on);
    void beginStructureChange() { ++m_structureChangeDepth; }
    // Closes a change; the outermost one rebuilds with rackChanged raised.
    void endStructureChange();
    uint32_t structureChangeDepth() const { return m_structureChangeDepth; }
    // Rebuilds when no structure change is open and the rack has an owner.
    void rebuildAudioGraph(bool raiseRackChanged);
    // The suppression command's step: the depth changes by delta; at 0 (with owner) the rack
    // rebuilds and raises rackChanged.
    void applySuppressionStep(int32_t delta);
    // The list commands' step after they changed the list: a rebuild when no bracket is open.
    void afterListCommand();
    // How often the audio graph was rebuilt (diagnostics and tests).
    int32_t rebuildCount() const { return m_rebuildCount; }

    // ---- notifications ----
    void markRackChanged() { m_rackChanged.store(true, std::memory_order_release); }
    bool takeRackChanged() { return m_rackChanged.exchange(false, std::memory_order_acq_rel); }
    bool isRackChanged() const { return m_rackChanged.load(std::memory_order_acquire); }
    void setRackChangedCallback(RackChangedCallback callback) { m_rackChangedCallback = std::move(callback); }
    // The periodic update: calls the callback when the rack changed, and clears the flag.
    void dispatchRackChanged();
    // Wakes the audio rack's background worker; 0.
    int32_t wakeBackgroundWorker();

    // ---- queries ----
    // True when the input and output unit has both input channels on ("LC" and "RC").
    bool isStereoInput() const;
    bool defaultsToMono(const OVN::VLTR::COMP::Component* unit) const;
    bool containsUuid(const OVN::VLTR::Guid& uuid) const { return findComponentByUuid(uuid) != nullptr; }
    int32_t countNonFixComponents() const;
    // 0-based; with skipFix fixed units are not counted. 0 for a unit not in the list.
    int32_t indexOfComponent(const OVN::VLTR::COMP::Component* unit, bool skipFix) const;
    // Null beyond the end.
    OVN::VLTR::COMP::Component* componentAt(int32_t index, bool skipFix) const;
    // With processingOnly the nearest one whose binding has a process function.
    OVN::VLTR::COMP::Component* previousComponent(const OVN::VLTR::COMP::Component* unit, bool processingOnly) const;
    OVN::VLTR::COMP::Component* nextComponent(const OVN::VLTR::COMP::Component* unit, bool processingOnly) const;
    // The first fixed, undraggable unit from the head that refuses units after it; null
    // before the fixed units exist.
    OVN::VLTR::COMP::Component* defaultPosition(const OVN::VLTR::COMP::Component* unit) const;

    // ---- selection (never undoable, rebuilds nothing) ----
    bool isSelected(const OVN::VLTR::COMP::Component* unit) const;
    // Removes the unit, then each of its partners the same way.
    void deselect(OVN::VLTR::COMP::Component* unit);
    // The unit and every unit after it up to its last partner.
    void selectWithPartners(OVN::VLTR::COMP::Component* unit);
    // With clearFirst every unit is deselected first; with select the unit and then each of
    // its partners are added when missing; without select the unit is deselected.
    void selectComponent(OVN::VLTR::COMP::Component* unit, bool select, bool clearFirst);
    void clearSelection();
    // The editor's click with its modifiers.
    void selectByClick(OVN::VLTR::COMP::Component* unit, bool ctrl, bool shift);
    // Every selectable unit of the top-level list; raises rackChanged.
    void selectAll();
    const std::vector<OVN::VLTR::COMP::Component*>& selection() const { return m_selection; }
    OVN::VLTR::COMP::Component* selectionAnchor() const { return m_selectionAnchor; }

    // ---- locks and the audio rack ----
    DocumentLock& documentLock() { return m_documentLock; }
    // The audio rack that runs this document's units; built with the rack. Read on the audio
    // thread.
    OVN::VLTR::AUDIO::Rack* audioRack() const { return m_audioRack.get(); }
    // Replaces the audio rack (tests and hosts that bring their own); the new one gets the
    // root link.
    void setAudioRack(std::unique_ptr<OVN::VLTR::AUDIO::Rack> rack);

private:
    // Places the amp analyser in front of the first user unit (or of the second tape deck).
    void placeAmpAnalyser();
    void runRebuild(bool raiseRackChanged);
    void markDocumentChanged();
    // Configuration of a new unit without recording (configureComponent records it).
    void prepareNewUnit(OVN::VLTR::COMP::Component* unit);
    void finishInsertedUnit(OVN::VLTR::COMP::Component* unit, bool configured, bool switchOn, bool loadDefaultPreset);
    void insertPartnersDirect(OVN::VLTR::COMP::Component* unit);
    std::string typeLabel(const OVN::VLTR::COMP::Component* unit) const;
    bool engineSuspended() const;
    OVN::VLTR::COMP::Component* firstNonFix() const;
    bool hasLoopStation() const;

    std::unique_ptr<OVN::VLTR::AUDIO::Rack> m_audioRack;
    DocumentLock m_documentLock;
    int32_t m_serialCounter = 0;
    std::map<int32_t, OVN::VLTR::COMP::Component*> m_fixedUnits;
    OVN::VLTR::COMP::Component* m_loopStation = nullptr;
    bool m_fixedUnitsAdded = false;
    bool m_loading = false;
    std::atomic<bool> m_rackChanged{false};
    uint32_t m_structureChangeDepth = 0;
    std::vector<OVN::VLTR::COMP::Component*> m_selection;
    OVN::VLTR::COMP::Component* m_selectionAnchor = nullptr;
    RackChangedCallback m_rackChangedCallback;
    int32_t m_prepareCount = 0;
    int32_t m_rebuildCount = 0;
};

} // namespace OVN::VLTR::DB

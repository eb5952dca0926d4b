#include "engine/database/Rack.h"

#include "engine/audio/Rack.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/container/ComponentContainer.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentIterator.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/RememberComponent.h"
#include "engine/database/SoundDatabase.h"
#include "engine/inout/InOutProcessorCompAU.h"
#include "engine/parameters/ParameterBase.h"
#include "engine/parameters/ParameterUndoRecord.h"
#include "engine/rack/InsertComponent.h"
#include "engine/rack/MoveComponent.h"
#include "engine/rack/RemoveComponent.h"
#include "engine/rack/SurpressCompilation.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoTransactionScope.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;

namespace {

// One structural edit: its undo transaction (which holds the undo buffer's mutex), then the
// document lock exclusively and, when asked, a compilation-suppression bracket whose closing
// step also runs when the edit is left by an exception.
class RackEdit {
public:
    RackEdit(Rack& rack, std::string label, bool suppress)
        : m_rack(rack), m_transaction(&rack, std::move(label)), m_lock(rack.documentLock())
    {
        if (suppress) {
            m_rack.setCompilationSuppressed(true);
            m_open = true;
        }
    }
    ~RackEdit()
    {
        if (!m_open)
            return;
        try {
            m_rack.setCompilationSuppressed(false);
        } catch (...) {
            // Already leaving by an exception: the depth is balanced again all the same.
        }
    }
    // The normal way out: closes the bracket, letting a rebuild error pass.
    void close()
    {
        if (!m_open)
            return;
        m_open = false;
        m_rack.setCompilationSuppressed(false);
    }
    RackEdit(const RackEdit&) = delete;
    RackEdit& operator=(const RackEdit&) = delete;

private:
    Rack& m_rack;
    OVN::PM::UndoTransactionScope m_transaction;
    std::unique_lock<DocumentLock> m_lock;
    bool m_open = false;
};

// The undo buffer's mutex and the exclusive document lock, without a transaction.
class RackLocks {
public:
    explicit RackLocks(Rack& rack) : m_buffer(rack.undoBuffer()), m_document(rack.documentLock())
    {
        if (m_buffer != nullptr)
            m_buffer->lock();
        m_document.lock();
    }
    ~RackLocks()
    {
        m_document.unlock();
        if (m_buffer != nullptr)
            m_buffer->unlock();
    }
    RackLocks(const RackLocks&) = delete;
    RackLocks& operator=(const RackLocks&) = delete;

private:
    OVN::PM::UndoBuffer* m_buffer;
    DocumentLock& m_document;
};

// One open structure change of a direct edit; closing the outermost one rebuilds.
class StructureChange {
public:
    explicit StructureChange(Rack& rack) : m_rack(rack) { m_rack.beginStructureChange(); }
    ~StructureChange()
    {
        if (!m_open)
            return;
        try {
            m_rack.endStructureChange();
        } catch (...) {
        }
    }
    void close()
    {
        m_open = false;
        m_rack.endStructureChange();
    }
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

private:
    Rack& m_rack;
    bool m_open = true;
};

// Every execution (do, undo, redo) tells the macros unit that its assignments changed, so that
// the editor shows them again after a sound was loaded.
class UpdateMacrosUI : public OVN::PM::UndoCommand {
public:
    explicit UpdateMacrosUI(Component* macros) : UndoCommand("Update Macros UI"), m_macros(macros) {}
    bool execute(bool /*forward*/, int /*reason*/) override
    {
        m_macros->markAssignmentsChanged();
        return true;
    }

private:
    Component* m_macros;
};

void prepareList(const ComponentContainer* list, float sampleRate, int32_t blockSize)
{
    for (Component* unit = list->first(); unit != nullptr; unit = unit->next()) {
        if (unit->hasAudio()) {
            const bool wasOn = !unit->isSwitchedOff();
            if (wasOn)
                unit->switchOff(false);
            unit->audio()->prepare(sampleRate, blockSize);
            unit->audio()->applyModulation();
            if (wasOn)
                unit->switchOn(false);
        }
        if (const auto* children = dynamic_cast<const ComponentContainer*>(unit))
            prepareList(children, sampleRate, blockSize);
    }
}

} // namespace

Rack::Rack() : m_audioRack(std::make_unique<OVN::VLTR::AUDIO::Rack>(this)) {}

Rack::~Rack()
{
    m_rackChangedCallback = nullptr;
    // The audio rack stops its worker before anything it serves goes.
    m_audioRack.reset();
}

// ---- links ----

void Rack::attach()
{
    if (m_audioRack != nullptr) {
        m_audioRack->setHost(m_database);
        m_audioRack->hostSet();
    }
}

void Rack::setAudioRack(std::unique_ptr<OVN::VLTR::AUDIO::Rack> rack)
{
    m_audioRack = std::move(rack);
    if (m_audioRack != nullptr)
        m_audioRack->setHost(m_database);
}

// ---- list ----

Component* Rack::createComponent(uint32_t typeId)
{
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    return components != nullptr ? components->createComponent(static_cast<int32_t>(typeId)) : nullptr;
}

MacroControlDatabase* Rack::controllerDatabase()
{
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->controllerDatabase() : nullptr;
}

ModulationDatabase* Rack::modulationDatabase()
{
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->modulationDatabase() : nullptr;
}

Component* Rack::fixedUnit(int32_t typeId) const
{
    auto it = m_fixedUnits.find(typeId);
    return it != m_fixedUnits.end() ? it->second : nullptr;
}

ComponentContainer* Rack::globalFxContainer() const
{
    return dynamic_cast<ComponentContainer*>(globalFxUnit());
}

// ---- helpers ----

std::string Rack::typeLabel(const Component* unit) const
{
    const char* name = unit->typeName();
    return name != nullptr ? std::string(name) : std::string();
}

bool Rack::engineSuspended() const
{
    // The host's bypass reaches the engine through the instrument, which offers no query for
    // it to the databases: new units start unsuspended.
    return false;
}

Component* Rack::firstNonFix() const
{
    for (Component* unit = first(); unit != nullptr; unit = unit->next())
        if (!unit->isFix())
            return unit;
    return nullptr;
}

Component* Rack::defaultPosition(const Component* unit) const
{
    for (Component* candidate = first(); candidate != nullptr; candidate = candidate->next())
        if (candidate->isFix() && !candidate->canBeDragged() && !candidate->acceptsInsertedComponentsAfter(unit))
            return candidate;
    return nullptr;
}

void Rack::markDocumentChanged()
{
    SoundDatabase* sound = m_database != nullptr ? m_database->soundDatabase() : nullptr;
    if (sound != nullptr)
        sound->markModified();
}

void Rack::prepareNewUnit(Component* unit)
{
    m_serialCounter += 100;
    unit->setSerial(m_serialCounter);
    unit->attachToRack(this);
    unit->createAudioObject();
    if (!unit->hasAudio())
        return;
    unit->activate();
    unit->audio()->createParameters();
    unit->audio()->registerModulationSources();
}

void Rack::finishInsertedUnit(Component* unit, bool configured, bool switchOn, bool loadDefaultPreset)
{
    if (configured && unit->typeId() != kStompvaneManagerTypeId && unit->hasAudio()) {
        unit->audio()->resetParametersToDefaults();
        if (!m_loading && loadDefaultPreset)
            unit->loadDefaultPreset();
    }
    if (switchOn)
        unit->switchOn(false);
}

// ---- undoable edits ----

void Rack::configureComponent(Component* unit)
{
    RackEdit edit(*this, "configure " + typeLabel(unit), false);
    prepareNewUnit(unit);
    // From here on the history owns the unit: an undone insertion that the history drops
    // frees it.
    executeCommand(std::make_unique<RememberComponent>(unit), 1);
}

void Rack::insertComponent(Component* unit, bool switchOn, Component* position, bool useDefaultPosition,
                           bool withPartners, bool before, bool loadDefaultPreset)
{
    if (unit == nullptr || position == unit)
        return;
    if (contains(unit)) {
        moveComponent(unit, position, before);
        return;
    }
    RackEdit edit(*this, "insert " + typeLabel(unit), false);
    const bool configured = !unit->isActive();
    if (configured) {
        configureComponent(unit);
        if (engineSuspended())
            unit->suspend();
    }
    setCompilationSuppressed(true);
    try {
        Component* place = position;
        if (place == nullptr && useDefaultPosition)
            place = defaultPosition(unit);
        if (place == nullptr)
            insertComponentAtEnd(unit, withPartners);
        else if (before)
            insertComponentBefore(place, unit, withPartners);
        else
            insertComponentAfter(place, unit, withPartners);
        finishInsertedUnit(unit, configured, switchOn, loadDefaultPreset);
    } catch (...) {
        try {
            setCompilationSuppressed(false);
        } catch (...) {
        }
        throw;
    }
    setCompilationSuppressed(false);
}

void Rack::insertComponentAtEnd(Component* unit, bool withPartners)
{
    {
        RackEdit edit(*this, "Insert Component", false);
        executeCommand(std::make_unique<InsertComponent>(this, unit, nullptr, true), 1);
    }
    if (withPartners)
        insertPartners(unit);
}

void Rack::insertComponentBefore(Component* position, Component* unit, bool withPartners)
{
    {
        RackEdit edit(*this, "Insert Component", false);
        executeCommand(std::make_unique<InsertComponent>(this, unit, position, true), 1);
    }
    if (withPartners)
        insertPartners(unit);
}

void Rack::insertComponentAfter(Component* position, Component* unit, bool withPartners)
{
    {
        RackEdit edit(*this, "Insert Component", false);
        executeCommand(std::make_unique<InsertComponent>(this, unit, position, false), 1);
    }
    if (withPartners)
        insertPartners(unit);
}

void Rack::insertPartners(Component* unit)
{
    if (unit->partnerCount() == 0)
        return;
    RackLocks locks(*this);
    setCompilationSuppressed(true);
    try {
        Component* previous = unit;
        for (int32_t i = 0; i < unit->partnerCount(); ++i) {
            Component* partner = unit->partner(i);
            if (partner == nullptr)
                continue;
            insertComponent(partner, true, previous, false, true, false, true);
            previous = partner;
        }
    } catch (...) {
        try {
            setCompilationSuppressed(false);
        } catch (...) {
        }
        throw;
    }
    setCompilationSuppressed(false);
}

void Rack::moveComponent(Component* unit, Component* target, bool before)
{
    if (unit == nullptr)
        return;
    if (target == nullptr)
        target = defaultPosition(unit);
    // Before the fixed units exist there is no default place: nothing moves.
    if (target == nullptr || target == unit)
        return;
    RackEdit edit(*this, "move " + typeLabel(unit), true);
    moveComponentTo(target, unit, before);
    edit.close();
}

void Rack::moveComponentTo(Component* target, Component* unit, bool before)
{
    RackEdit edit(*this, "Move Component", false);
    executeCommand(std::make_unique<MoveComponent>(this, unit, target, before), 1);
}

void Rack::removeComponent(Component* unit, bool deleteIt)
{
    if (unit == nullptr)
        return;
    if (unit->typeId() == kLoopStationTypeId && m_loopStation == unit)
        m_loopStation = nullptr;
    RackEdit edit(*this, "Remove " + typeLabel(unit), true);
    for (int32_t i = unit->partnerCount() - 1; i >= 0; --i) {
        Component* partner = unit->partner(i);
        // A partner that left on its own earlier is not removed (and deleted) twice.
        if (partner != nullptr && partner != unit && partner->parentContainer() != nullptr &&
            partner->parentContainer()->contains(partner))
            removeComponent(partner, true);
    }
    removeFromRack(unit);
    if (deleteIt)
        if (ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr)
            components->deleteComponent(unit, true, true, nullptr);
    edit.close();
}

void Rack::removeFromRack(Component* unit)
{
    RackEdit edit(*this, "Remove Component", false);
    if (ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr) {
        components->removeComponentControls(unit, modulationDatabase());
        if (auto* container = dynamic_cast<OVN::VLTR::COMP::ComponentContainer*>(unit))
            container->removeChildControls();
    }
    executeCommand(std::make_unique<RemoveComponent>(this, unit), 1);
}

void Rack::appendComponent(Component* unit, bool switchOn, bool withPartners, bool loadDefaultPreset)
{
    if (unit == nullptr)
        return;
    RackEdit edit(*this, "append " + typeLabel(unit), false);
    insertComponent(unit, switchOn, nullptr, true, withPartners, true, loadDefaultPreset);
}

void Rack::clearRack()
{
    RackEdit edit(*this, "Clear Rack", true);
    while (Component* unit = firstNonFix())
        removeComponent(unit, true);
    Component* presetVolume = fixedUnit(kPresetVolumeTypeId);
    if (presetVolume != nullptr && presetVolume->hasAudio())
        presetVolume->audio()->resetParametersToDefaults();
    // The host's parameter list follows the emptied rack.
    if (HostAutomationDatabase* automation = HostAutomationDatabase::forRoot(m_database))
        automation->reassignScopeAndNotify(AutomationScope::All);
    markDocumentChanged();
    edit.close();
}

void Rack::removeAllNonFixComponents()
{
    RackLocks locks(*this);
    while (Component* unit = firstNonFix())
        removeComponent(unit, true);
}

void Rack::insertCompanions(Component* unit, bool switchOn)
{
    if (unit == nullptr || !unit->wantsCompanions())
        return;
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    if (components == nullptr)
        return;
    const int32_t count = unit->companionCount();
    for (int32_t i = 0; i < count; ++i) {
        Component* companion = components->createComponent(unit->companionTypeId(i));
        if (companion == nullptr)
            continue;
        appendComponent(companion, switchOn, true, true);
        unit->configureCompanion(i, companion);
        if (isStereoInput() && !defaultsToMono(companion))
            companion->setStereo(true);
    }
}

bool Rack::hasLoopStation() const
{
    if (m_loopStation != nullptr)
        return true;
    for (ComponentIterator it(first(), ComponentIterator::kAll); it.isValid(); it.next())
        if (it.current()->typeId() == kLoopStationTypeId)
            return true;
    return false;
}

void Rack::insertComponentOfType(int32_t typeId, const std::string& presetName, const std::string& bankName)
{
    if (typeId == kLoopStationTypeId && hasLoopStation())
        return;
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    if (components == nullptr)
        return;
    LocalPresetsDB* presets = components->localPresets();
    RackEdit edit(*this, "Insert Component", true);
    const bool stereo = isStereoInput();
    bool useDefaults = presetName.empty() || presets == nullptr;
    if (!useDefaults) {
        auto cached = presets->cachedPresets().find(typeId);
        useDefaults = cached == presets->cachedPresets().end() || cached->second.empty();
    }
    auto loadNamed = [&](Component* unit) {
        if (presets != nullptr)
            presets->loadComponentPreset(unit, bankName, presetName);
    };
    auto matchStereo = [&](Component* unit) {
        if (stereo && !defaultsToMono(unit))
            unit->setStereo(true);
    };
    // A new unit of the type at position (or the default place), with its companions.
    auto placeNew = [&](Component* position) -> Component* {
        Component* unit = createComponent(static_cast<uint32_t>(typeId));
        if (unit == nullptr)
            return nullptr;
        if (position != nullptr && !contains(position))
            position = nullptr;
        insertComponent(unit, true, position, position == nullptr, true, true, useDefaults);
        insertCompanions(unit, true);
        if (!useDefaults)
            loadNamed(unit);
        matchStereo(unit);
        return unit;
    };

    if (typeId == kGlobalFxTypeId) {
        Component* globalFx = globalFxUnit();
        if (!presetName.empty() && globalFx != nullptr) {
            if (presets != nullptr)
                presets->applyComponentPreset(globalFx, bankName, presetName);
            if (stereo)
                globalFx->setStereo(true);
        }
    } else if (m_selection.empty()) {
        Component* unit = createComponent(static_cast<uint32_t>(typeId));
        if (unit != nullptr) {
            appendComponent(unit, true, true, useDefaults);
            insertCompanions(unit, true);
            if (!useDefaults)
                loadNamed(unit);
            matchStereo(unit);
        }
    } else if (m_selection.size() == 1) {
        Component* selected = m_selection.front();
        if (selected->typeId() == typeId) {
            if (!presetName.empty())
                loadNamed(selected);
            else
                selected->loadDefaultPreset();
            matchStereo(selected);
        } else if (contains(selected)) {
            Component* position = selected->next();
            removeComponent(selected, true);
            if (Component* unit = placeNew(position))
                selectComponent(unit, true, true);
        } else if (auto* container = dynamic_cast<OVN::VLTR::COMP::ComponentContainer*>(selected->containerUnit())) {
            if (Component* unit = container->swapChild(selected, typeId, presetName, bankName))
                selectByClick(unit, false, false);
        }
    } else {
        // The first run of selected units in the rack's own list.
        Component* position = nullptr;
        bool found = false;
        for (Component* unit = first(); unit != nullptr && !found; unit = unit->next()) {
            if (!isSelected(unit))
                continue;
            found = true;
            size_t run = 0;
            Component* u = unit;
            while (u != nullptr && isSelected(u) && run < m_selection.size()) {
                ++run;
                position = u->next();
                u = u->next();
            }
            if (u != nullptr && !isSelected(u))
                position = u;
        }
        if (found) {
            const std::vector<Component*> selected = m_selection;
            for (Component* unit : selected)
                if (unit->parentContainer() != nullptr && unit->parentContainer()->contains(unit))
                    removeComponent(unit, true);
            if (Component* unit = placeNew(position))
                selectComponent(unit, true, true);
        } else if (auto* container =
                       dynamic_cast<OVN::VLTR::COMP::ComponentContainer*>(m_selection.front()->containerUnit())) {
            if (Component* unit = container->replaceChildren(m_selection, typeId, presetName, bankName))
                selectByClick(unit, false, false);
        }
    }
    edit.close();
}

void Rack::updateStereoParameters()
{
    OVN::PM::UndoTransactionScope transaction(this, "Update Stereo Parameters");
    const bool stereo = isStereoInput();
    for (Component* unit = first(); unit != nullptr; unit = unit->next()) {
        if (unit->isFix() || !unit->hasAudio() || defaultsToMono(unit))
            continue;
        const std::string id = unit->stereoParameterId();
        OVN::VLTR::COMP::ParameterBase* parameter = id.empty() ? nullptr : unit->audio()->findParameter(id);
        if (parameter == nullptr)
            continue;
        bool value = false;
        parameter->getValue(value);
        if (value != stereo)
            executeCommand(std::make_unique<OVN::VLTR::GUI::ParameterUndoRecord<bool>>(parameter, stereo), 4);
    }
    if (Component* globalFx = globalFxUnit())
        globalFx->setStereo(stereo);
}

// ---- direct edits ----

void Rack::insertComponentDirect(Component* unit, bool switchOn, Component* position, bool useDefaultPosition,
                                 bool withPartners, bool before, bool loadDefaultPreset)
{
    if (unit == nullptr || position == unit || contains(unit))
        return;
    Component* place = position;
    if (place == nullptr && useDefaultPosition) {
        place = defaultPosition(unit);
        before = true;
    }
    RackLocks locks(*this);
    const bool configured = !unit->isActive();
    if (configured) {
        prepareNewUnit(unit);
        if (engineSuspended())
            unit->suspend();
    }
    StructureChange change(*this);
    if (place == nullptr)
        append(unit, true);
    else
        insert(unit, place, !before, true);
    if (withPartners)
        insertPartnersDirect(unit);
    finishInsertedUnit(unit, configured, switchOn, loadDefaultPreset);
    change.close();
}

void Rack::insertPartnersDirect(Component* unit)
{
    Component* previous = unit;
    for (int32_t i = 0; i < unit->partnerCount(); ++i) {
        Component* partner = unit->partner(i);
        if (partner == nullptr)
            continue;
        insertComponentDirect(partner, true, previous, false, true, false, true);
        previous = partner;
    }
}

void Rack::removeComponentDirect(Component* unit, bool deleteIt)
{
    if (unit == nullptr)
        return;
    if (unit->typeId() == kLoopStationTypeId && m_loopStation == unit)
        m_loopStation = nullptr;
    RackLocks locks(*this);
    StructureChange change(*this);
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    for (int32_t i = unit->partnerCount() - 1; i >= 0; --i) {
        Component* partner = unit->partner(i);
        if (partner != nullptr && partner != unit && partner->parentContainer() != nullptr &&
            partner->parentContainer()->contains(partner))
            removeComponentDirect(partner, true);
    }
    if (components != nullptr)
        components->removeComponentControlsNoUndo(unit);
    ComponentContainer* list = unit->parentContainer() != nullptr ? unit->parentContainer() : this;
    if (list->contains(unit))
        list->remove(unit, true);
    // Freed only after the rebuild below has taken it out of the running lists.
    if (deleteIt && components != nullptr)
        components->deleteComponent(unit, false, false, nullptr);
    change.close();
}

// ---- whole rack ----

void Rack::addFixedComponents()
{
    if (m_fixedUnitsAdded)
        return;
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    if (components == nullptr)
        return;
    OVN::PM::UndoBuffer* buffer = undoBuffer();
    const bool recording = buffer != nullptr && buffer->isRecording();
    if (buffer != nullptr)
        buffer->setRecording(false);
    try {
        RackEdit edit(*this, "Add fixed components", true);
        for (int32_t typeId : kFixedUnitOrder) {
            Component* unit = components->createComponent(typeId);
            if (unit == nullptr)
                continue;
            appendComponent(unit, true, true, true);
            m_fixedUnits[typeId] = unit;
            unit->setVisible(false);
        }
        edit.close();
    } catch (...) {
        if (buffer != nullptr)
            buffer->setRecording(recording);
        throw;
    }
    Component* inOut = inOutUnit();
    if (m_audioRack != nullptr && inOut != nullptr && inOut->hasAudio())
        m_audioRack->setInOutProcessor(dynamic_cast<OVN::VLTR::COMP::InOutProcessorCompAU*>(inOut->audio()));
    if (buffer != nullptr) {
        buffer->setRecording(recording);
        buffer->clearHistory();
    }
    m_fixedUnitsAdded = true;
}

void Rack::removeAllComponents()
{
    m_fixedUnitsAdded = false;
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    m_selection.clear();
    m_selectionAnchor = nullptr;
    Component* presetVolume = fixedUnit(kPresetVolumeTypeId);
    if (presetVolume != nullptr && !contains(presetVolume) && components != nullptr)
        components->deleteComponent(presetVolume, true, false, nullptr);
    if (m_audioRack != nullptr)
        m_audioRack->setInOutProcessor(nullptr);
    m_fixedUnits.clear();
    m_loopStation = nullptr;
    std::vector<Component*> removed;
    while (Component* unit = last()) {
        remove(unit, false);
        removed.push_back(unit);
    }
    // The audio rack drops its lists (it swaps in empty ones) before the units go to
    // deferred deletion, which frees them once nothing can run them.
    if (m_audioRack != nullptr && m_audioRack->host() != nullptr) {
        try {
            RackLocks locks(*this);
            m_audioRack->rebuildProcessLists();
        } catch (...) {
            // Shutdown goes on: the units below are only queued, not freed.
        }
    }
    for (Component* unit : removed) {
        unit->clearChildren();
        if (components != nullptr)
            components->deleteComponent(unit, true, false, nullptr);
    }
}

void Rack::setSampleRate(float sampleRate, int32_t blockSize)
{
    ++m_prepareCount;
    prepareList(this, sampleRate, blockSize);
    // The audio rack sizes its buses after its units.
    if (m_audioRack != nullptr)
        m_audioRack->prepare(sampleRate, blockSize);
}

void Rack::triggerMacrosUIUpdateUndoAction()
{
    Component* macros = fixedUnit(kMacrosTypeId);
    if (macros == nullptr || undoBuffer() == nullptr)
        return;
    executeCommand(std::make_unique<UpdateMacrosUI>(macros), 4);
}

// ---- structure changes and the rebuild ----

void Rack::setCompilationSuppressed(bool on)
{
    if (undoBuffer() != nullptr) {
        executeCommand(std::make_unique<SurpressCompilation>(this, on), 0);
        return;
    }
    if (on)
        beginStructureChange();
    else
        endStructureChange();
}

void Rack::endStructureChange()
{
    if (m_structureChangeDepth > 0)
        --m_structureChangeDepth;
    if (m_structureChangeDepth == 0)
        rebuildAudioGraph(true);
}

void Rack::applySuppressionStep(int32_t delta)
{
    if (delta > 0)
        ++m_structureChangeDepth;
    else if (m_structureChangeDepth > 0)
        --m_structureChangeDepth;
    if (m_structureChangeDepth == 0 && m_database != nullptr)
        runRebuild(true);
}

void Rack::afterListCommand()
{
    if (m_structureChangeDepth == 0 && m_database != nullptr)
        runRebuild(true);
}

void Rack::rebuildAudioGraph(bool raiseRackChanged)
{
    if (m_structureChangeDepth != 0 || m_database == nullptr)
        return;
    runRebuild(raiseRackChanged);
}

void Rack::runRebuild(bool raiseRackChanged)
{
    placeAmpAnalyser();
    ++m_rebuildCount;
    std::exception_ptr error;
    try {
        if (m_audioRack != nullptr)
            m_audioRack->rebuildProcessLists();
    } catch (...) {
        error = std::current_exception();
    }
    markDocumentChanged();
    if (raiseRackChanged)
        m_rackChanged.exchange(true, std::memory_order_acq_rel);
    if (error)
        std::rethrow_exception(error);
}

void Rack::placeAmpAnalyser()
{
    Component* analyser = fixedUnit(kAmpAnalyserTypeId);
    if (analyser == nullptr || !contains(analyser))
        return;
    remove(analyser, false);
    Component* candidate = first();
    bool ended = false;
    for (Component* unit = first(); unit != nullptr; unit = unit->next()) {
        if (!unit->isFix())
            continue;
        if (unit->previous() != nullptr && !unit->previous()->isFix()) {
            ended = true;
            break;
        }
        candidate = unit->next();
    }
    if (!ended)
        candidate = fixedUnit(kTapeDeck2TypeId);
    if (candidate != nullptr && contains(candidate))
        insert(analyser, candidate, false, false);
    else
        append(analyser, false);
}

// ---- notifications ----

void Rack::dispatchRackChanged()
{
    if (!m_rackChangedCallback)
        return;
    if (m_rackChanged.exchange(false, std::memory_order_acq_rel))
        m_rackChangedCallback();
}

int32_t Rack::wakeBackgroundWorker()
{
    if (m_audioRack != nullptr)
        m_audioRack->wakeBackgroundWorker();
    return 0;
}

// ---- queries ----

bool Rack::isStereoInput() const
{
    Component* inOut = inOutUnit();
    if (inOut == nullptr || !inOut->hasAudio())
        return false;
    auto channelOn = [inOut](const char* shortId) {
        OVN::VLTR::COMP::ParameterBase* channel = inOut->audio()->findParameter(shortId);
        bool on = false;
        if (channel != nullptr)
            channel->getValue(on);
        return on;
    };
    return channelOn("LC") && channelOn("RC");
}

bool Rack::defaultsToMono(const Component* unit) const
{
    ComponentsDatabase* components = m_database != nullptr ? m_database->componentsDatabase() : nullptr;
    return components != nullptr && unit != nullptr && components->defaultsToMono(unit->typeId());
}

int32_t Rack::countNonFixComponents() const
{
    int32_t n = 0;
    for (const Component* unit = first(); unit != nullptr; unit = unit->next())
        if (!unit->isFix())
            ++n;
    return n;
}

int32_t Rack::indexOfComponent(const Component* unit, bool skipFix) const
{
    int32_t index = 0;
    for (const Component* u = first(); u != nullptr; u = u->next()) {
        if (u == unit)
            return index;
        if (!skipFix || !u->isFix())
            ++index;
    }
    return 0;
}

Component* Rack::componentAt(int32_t index, bool skipFix) const
{
    if (index < 0)
        return nullptr;
    int32_t i = 0;
    for (Component* u = first(); u != nullptr; u = u->next()) {
        if (skipFix && u->isFix())
            continue;
        if (i == index)
            return u;
        ++i;
    }
    return nullptr;
}

Component* Rack::previousComponent(const Component* unit, bool processingOnly) const
{
    return unit != nullptr ? unit->previousUnit(processingOnly) : nullptr;
}

Component* Rack::nextComponent(const Component* unit, bool processingOnly) const
{
    if (unit == nullptr)
        return nullptr;
    for (Component* u = unit->next(); u != nullptr; u = u->next()) {
        if (!processingOnly)
            return u;
        if (u->hasAudio() && u->audio()->processFunction() != nullptr)
            return u;
    }
    return nullptr;
}

// ---- selection ----

bool Rack::isSelected(const Component* unit) const
{
    return std::find(m_selection.begin(), m_selection.end(), unit) != m_selection.end();
}

void Rack::deselect(Component* unit)
{
    auto it = std::find(m_selection.begin(), m_selection.end(), unit);
    if (it != m_selection.end())
        m_selection.erase(it);
    for (int32_t i = 0; i < unit->partnerCount(); ++i)
        if (Component* partner = unit->partner(i))
            if (partner != unit)
                deselect(partner);
}

void Rack::selectWithPartners(Component* unit)
{
    Component* end = unit->next();
    if (unit->partnerCount() > 0)
        if (Component* lastPartner = unit->partner(unit->partnerCount() - 1))
            end = lastPartner->next();
    for (Component* u = unit; u != nullptr && u != end; u = u->next())
        if (!isSelected(u))
            m_selection.push_back(u);
}

void Rack::selectComponent(Component* unit, bool select, bool clearFirst)
{
    if (clearFirst)
        clearSelection();
    if (!select) {
        deselect(unit);
        return;
    }
    if (!isSelected(unit))
        m_selection.push_back(unit);
    for (int32_t i = 0; i < unit->partnerCount(); ++i) {
        Component* partner = unit->partner(i);
        if (partner != nullptr && !isSelected(partner))
            m_selection.push_back(partner);
    }
}

void Rack::clearSelection()
{
    while (!m_selection.empty())
        deselect(m_selection.front());
}

void Rack::selectByClick(Component* unit, bool ctrl, bool shift)
{
    if (unit == nullptr)
        return;
    // Modifiers only extend a selection within one list.
    if (!m_selection.empty() && m_selection.front()->parentContainer() != unit->parentContainer())
        ctrl = shift = false;
    Component* head = unit->groupHead();
    if ((head->isFix() && head->typeId() != kLoopStationTypeId) || !head->isVisible())
        return;

    // Ctrl-clicks on the first selected unit until nothing is selected.
    auto clickAllOff = [this] {
        while (!m_selection.empty()) {
            const size_t before = m_selection.size();
            Component* front = m_selection.front();
            selectByClick(front, true, false);
            // A unit whose click selects rather than deselects is taken out directly.
            if (m_selection.size() >= before)
                deselect(front);
        }
    };

    if (shift && !m_selection.empty()) {
        Component* firstSelected = m_selection.front();
        Component* lastSelected = m_selection.back();
        Component* start = nullptr;
        Component* end = nullptr;
        ComponentContainer* list = head->parentContainer() != nullptr ? head->parentContainer() : this;
        for (Component* u = list->first(); u != nullptr; u = u->next()) {
            if (u == firstSelected) {
                start = firstSelected;
                end = head;
                break;
            }
            if (u == head) {
                start = head;
                end = lastSelected;
                break;
            }
        }
        clickAllOff();
        for (Component* u = start; u != nullptr; u = u->next()) {
            if (!isSelected(u))
                selectByClick(u, true, false);
            if (u == end)
                break;
        }
    } else if (ctrl) {
        if (!isSelected(head))
            selectWithPartners(head);
        else
            deselect(head);
    } else {
        bool keep = true;
        if (isSelected(head)) {
            int32_t partners = 0;
            for (Component* selected : m_selection)
                partners += selected->partnerCount();
            keep = static_cast<int32_t>(m_selection.size()) - partners >= 2;
        }
        clickAllOff();
        if (keep)
            selectWithPartners(head);
    }
    m_selectionAnchor = unit;
}

void Rack::selectAll()
{
    for (Component* unit = first(); unit != nullptr; unit = unit->next())
        if (!isSelected(unit))
            selectByClick(unit, true, false);
    m_rackChanged.exchange(true, std::memory_order_acq_rel);
}

} // namespace OVN::VLTR::DB

#include "engine/document/RackDocument.h"

#include "engine/audio/Rack.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/container/ComponentContainerRemoveComponent.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/document/ComponentSnapshot.h"
#include "engine/persistence/ChunkBlock.h"
#include "platform/Stream.h"
#include "platform/xml/XmlValues.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoCommand.h"
#include "sound/undo/UndoTransactionScope.h"

#include <array>
#include <mutex>
#include <string>

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;
using OVN::XML::Node;

namespace {

// Lock kinds of the root's undo subscriber.
constexpr int kLockExclusive = 1; // undo buffer, then the document lock exclusively
constexpr int kLockBuffer = 2;    // undo buffer only

// Links a unit into the rack's own list in front of a neighbour (or at the end); undoing
// unlinks it again and remembers whether it was on.
class InsertIntoRack : public OVN::PM::UndoCommand {
public:
    InsertIntoRack(Rack& rack, Component* unit, Component* neighbour)
        : UndoCommand("Insert Component"), m_rack(rack), m_unit(unit), m_neighbour(neighbour)
    {
    }
    bool execute(bool forward, int /*reason*/) override
    {
        if (forward) {
            if (m_neighbour != nullptr && m_rack.contains(m_neighbour))
                m_rack.insert(m_unit, m_neighbour, false, true);
            else
                m_rack.append(m_unit, true);
            if (m_wasOn)
                m_unit->switchOn(false);
        } else {
            m_wasOn = !m_unit->isSwitchedOff();
            m_rack.deselect(m_unit);
            m_rack.remove(m_unit, true);
        }
        return true;
    }
    // Dropped while undone, the unit belongs to nobody any more: it goes to deferred
    // deletion, as a deleted unit does.
    bool discard() override
    {
        if (isApplied() || m_unit == nullptr)
            return true;
        ComponentsDatabase::discardRemovedUnit(m_unit);
        return true;
    }

private:
    Rack& m_rack;
    Component* m_unit;
    Component* m_neighbour;
    bool m_wasOn = false;
};

// Holds the undo buffer's (recursive) lock for a scope.
class BufferLock {
public:
    explicit BufferLock(OVN::PM::UndoBuffer* buffer) : m_buffer(buffer)
    {
        if (m_buffer != nullptr)
            m_buffer->lock();
    }
    ~BufferLock()
    {
        if (m_buffer != nullptr)
            m_buffer->unlock();
    }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

private:
    OVN::PM::UndoBuffer* m_buffer;
};

// Brackets a bulk edit so that the audio graph is rebuilt once, also when the edit is left
// by an exception.
class SuppressCompilation {
public:
    explicit SuppressCompilation(Rack& rack) : m_rack(rack) { m_rack.setCompilationSuppressed(true); }
    ~SuppressCompilation() { m_rack.setCompilationSuppressed(false); }
    SuppressCompilation(const SuppressCompilation&) = delete;
    SuppressCompilation& operator=(const SuppressCompilation&) = delete;

private:
    Rack& m_rack;
};

class LoadingFlag {
public:
    explicit LoadingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LoadingFlag() { m_flag = false; }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    bool& m_flag;
};

Node childNamed(Node parent, const char* name)
{
    Node child = parent;
    if (!child.toFirstChildElement())
        return Node();
    do {
        if (child.hasName(name))
            return child;
    } while (child.toNextElement());
    return Node();
}

Node firstChildElement(Node parent)
{
    if (parent.isNull())
        return Node();
    Node child = parent;
    return child.toFirstChildElement() ? child : Node();
}

// Depth first: the element itself, then its children in order, each with its own subtree.
Node findAtOrBelow(Node element, const char* name)
{
    if (element.hasName(name))
        return element;
    Node child = element;
    if (!child.toFirstChildElement())
        return Node();
    do {
        Node found = findAtOrBelow(child, name);
        if (!found.isNull())
            return found;
    } while (child.toNextElement());
    return Node();
}

std::string decimal(int32_t value)
{
    std::string text;
    OVN::XML::assignInt(text, value);
    return text;
}

Component* findOfType(const ComponentContainer& list, int32_t typeId)
{
    for (Component* unit = list.first(); unit != nullptr; unit = unit->next()) {
        if (unit->typeId() == typeId)
            return unit;
        if (unit->isContainer())
            if (const ComponentContainer* children = ComponentContainer::childList(unit))
                if (Component* found = findOfType(*children, typeId))
                    return found;
    }
    return nullptr;
}

} // namespace

RackDocument::RackDocument(Rack& rack) : m_rack(rack)
{
}

RackDocument::~RackDocument() = default;

// ---- fixed units ----

const RackDocument::FixedUnitRule* RackDocument::ruleOf(int32_t typeId)
{
    static constexpr std::array<FixedUnitRule, 13> kRules{{
        {kInOutTypeId, Hand::Nothing, Hand::Full},
        {kTunerTypeId, Hand::PresetPart, Hand::Full},
        {kRemotePanelTypeId, Hand::Full, Hand::Full},
        {kMetronomeTypeId, Hand::PresetPart, Hand::Full},
        {kLoopStationTypeId, Hand::PresetPart, Hand::Nothing},
        {kPresetVolumeTypeId, Hand::PresetPart, Hand::Full},
        {kStompvane2TypeId, Hand::Nothing, Hand::Full},
        {kTapeDeck1TypeId, Hand::PresetPart, Hand::Full},
        {kTapeDeck2TypeId, Hand::Nothing, Hand::Full},
        {kStompvane3TypeId, Hand::Nothing, Hand::Full},
        {kGlobalFxTypeId, Hand::Nothing, Hand::Full},
        {kSidechainInputTypeId, Hand::PresetPart, Hand::Full},
        {kMacrosTypeId, Hand::PresetPartOfFull, Hand::Macros},
    }};
    for (const FixedUnitRule& rule : kRules)
        if (rule.typeId == typeId)
            return &rule;
    return nullptr;
}

Component* RackDocument::fixedUnit(int32_t typeId) const
{
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next())
        if (unit->isFix() && unit->typeId() == typeId)
            return unit;
    return nullptr;
}

std::vector<Component*> RackDocument::movableUnits() const
{
    std::vector<Component*> units;
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next())
        if (!unit->isFix())
            units.push_back(unit);
    return units;
}

std::pair<Component*, Component*> RackDocument::fixedUnitAnchors() const
{
    return {fixedUnit(kMetronomeTypeId), fixedUnit(kPresetVolumeTypeId)};
}

ComponentsDatabase* RackDocument::componentsDatabase() const
{
    Database* root = m_rack.database();
    return root != nullptr ? root->componentsDatabase() : nullptr;
}

template <class Read>
void RackDocument::rewriteRunning(Component* unit, Read read)
{
    std::unique_lock<std::recursive_mutex> processing;
    if (OVN::VLTR::AUDIO::Rack* audio = m_rack.audioRack())
        processing = audio->lockProcessing();
    read(unit);
}

// ---- rack edits ----

bool RackDocument::fixedUnitsAdded() const
{
    return m_rack.inOutUnit() != nullptr;
}

void RackDocument::runCommand(std::unique_ptr<OVN::PM::UndoCommand> command, int lockKind)
{
    Database* root = m_rack.database();
    if (root != nullptr && root->undoBuffer() != nullptr) {
        root->executeCommand(std::move(command), lockKind);
        return;
    }
    // Nothing will undo it: executed once and destroyed (not discarded, which would treat
    // it as never applied).
    command->execute(true, OVN::PM::UndoCommand::kFirstExecution);
}

void RackDocument::snapshot(Component* unit)
{
    // The snapshot takes the document lock itself (shared), so only the buffer is locked.
    runCommand(std::make_unique<ComponentSnapshot>(unit), kLockBuffer);
}

void RackDocument::snapshotMetronomeAndPresetVolume()
{
    auto [metronome, presetVolume] = fixedUnitAnchors();
    if (metronome != nullptr)
        snapshot(metronome);
    if (presetVolume != nullptr)
        snapshot(presetVolume);
}

void RackDocument::removeAllNonFixComponents()
{
    ComponentsDatabase* components = componentsDatabase();
    for (;;) {
        Component* unit = m_rack.first();
        while (unit != nullptr && unit->isFix())
            unit = unit->next();
        if (unit == nullptr)
            return;
        m_rack.deselect(unit);
        runCommand(std::make_unique<OVN::VLTR::COMP::ComponentContainerRemoveComponent>(&m_rack, unit, unit->next(), 0),
                   kLockExclusive);
        if (components != nullptr)
            components->deleteComponent(unit, true, true, nullptr);
    }
}

void RackDocument::insertComponent(Component* unit)
{
    Component* position = fixedUnit(kPresetVolumeTypeId);
    if (position == nullptr) {
        for (Component* candidate = m_rack.first(); candidate != nullptr; candidate = candidate->next()) {
            if (candidate->isFix() && !candidate->canBeDragged() && !candidate->acceptsInsertedComponentsAfter(unit)) {
                position = candidate;
                break;
            }
        }
    }
    if (!unit->isActive()) {
        unit->setParentContainer(&m_rack);
        unit->attachToRack(&m_rack);
        unit->createAudioObject();
        if (unit->hasAudio()) {
            unit->activate();
            unit->audio()->createParameters();
            unit->audio()->registerModulationSources();
            unit->audio()->resetParametersToDefaults();
        }
    }
    runCommand(std::make_unique<InsertIntoRack>(m_rack, unit, position), kLockExclusive);
}

Component* RackDocument::loopStation() const
{
    return findOfType(m_rack, kLoopStationTypeId);
}

void RackDocument::placeLoopStation()
{
    Component* loop = fixedUnit(kLoopStationTypeId);
    Component* presetVolume = fixedUnit(kPresetVolumeTypeId);
    if (loop == nullptr || presetVolume == nullptr || loop->next() == presetVolume)
        return;
    m_rack.move(loop, presetVolume, false, true);
}

void RackDocument::readMacros(Component* unit, Node element)
{
    unit->readXml(element);
}

// ---- XML ----

void RackDocument::writeXml(Node parent)
{
    Node document;
    parent.appendChild("vt-rack", nullptr, &document);
    document.setAttribute("version", "1");

    ComponentsDatabase* components = componentsDatabase();
    Node fixed;
    document.appendChild("fix-components", nullptr, &fixed);
    int32_t written = 0;
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next()) {
        if (!unit->isFix())
            continue;
        Node entry;
        fixed.appendChild("fix-component", nullptr, &entry);
        entry.setAttribute("id", decimal(unit->typeId()));
        const char* name = components != nullptr ? components->componentName(unit->typeId()) : nullptr;
        entry.setAttribute("name", name != nullptr ? name : "");
        Node complete;
        entry.appendChild("complete", nullptr, &complete);
        unit->writeXml(complete);
        Node presetPart;
        entry.appendChild("preset-part", nullptr, &presetPart);
        unit->writePresetPartXml(presetPart);
        ++written;
    }
    fixed.setAttribute("num-items", decimal(written));

    Node movable;
    document.appendChild("non-fix-components", nullptr, &movable);
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next())
        if (!unit->isFix())
            unit->writeXml(movable);
    Component* loop = loopStation();
    if (loop != nullptr && !loop->isInsideContainer())
        loop->writeXml(movable);
}

void RackDocument::hand(Hand what, Component* unit, Node full, Node presetPart)
{
    switch (what) {
    case Hand::Nothing:
        return;
    case Hand::PresetPart:
        if (!presetPart.isNull())
            rewriteRunning(unit, [presetPart](Component* u) { u->readPresetPartXml(presetPart); });
        return;
    case Hand::Full:
        if (!full.isNull())
            rewriteRunning(unit, [full](Component* u) { u->readXml(full); });
        return;
    case Hand::PresetPartOfFull:
        if (!full.isNull())
            rewriteRunning(unit, [full](Component* u) { u->readPresetPartXml(full); });
        return;
    case Hand::Macros:
        if (!full.isNull())
            rewriteRunning(unit, [this, full](Component* u) { readMacros(u, full); });
        return;
    }
}

void RackDocument::presetPartPass(Node fixComponents)
{
    snapshotMetronomeAndPresetVolume();
    Node entry = fixComponents;
    if (!entry.toFirstChildElement())
        return;
    do {
        if (!entry.hasName("fix-component"))
            continue;
        std::string text;
        if (!entry.getAttribute("id", text))
            continue;
        const int32_t typeId = static_cast<int32_t>(OVN::XML::toUInt(text));
        const FixedUnitRule* rule = ruleOf(typeId);
        if (rule == nullptr)
            continue;
        Component* unit = fixedUnit(typeId);
        if (unit == nullptr)
            continue;
        const Node full = firstChildElement(childNamed(entry, "complete"));
        const Node presetPart = childNamed(entry, "preset-part");
        hand(rule->presetPass, unit, full, presetPart);
    } while (entry.toNextElement());
}

void RackDocument::completePass(Node parent)
{
    const Node fixComponents = findAtOrBelow(parent, "fix-components");
    if (fixComponents.isNull())
        return;
    Node entry = fixComponents;
    if (!entry.toFirstChildElement())
        return;
    do {
        const Node full = firstChildElement(firstChildElement(entry));
        std::string text;
        if (full.isNull() || !full.getAttribute("id", text))
            continue;
        const int32_t typeId = OVN::XML::toInt(text);
        Component* unit = fixedUnit(typeId);
        if (unit == nullptr)
            continue;
        if (const FixedUnitRule* rule = ruleOf(typeId))
            hand(rule->completePass, unit, full, Node());
        else
            // Fixed units without state of their own still take the identity the session
            // stored, so that a restored session writes the state it was given.
            unit->readUuidXml(full);
    } while (entry.toNextElement());
}

void RackDocument::readXml(Node parent, bool complete)
{
    if (!fixedUnitsAdded())
        return;
    LoadingFlag loading(m_loading);
    const bool stereoInput = m_rack.isStereoInput();

    const Node document = childNamed(parent, "vt-rack");
    if (!document.isNull()) {
        const Node fixComponents = childNamed(document, "fix-components");
        if (!fixComponents.isNull())
            presetPartPass(fixComponents);

        const Node movable = childNamed(document, "non-fix-components");
        if (!movable.isNull()) {
            std::vector<Node> elements;
            Node element = movable;
            if (element.toFirstChildElement()) {
                do {
                    if (element.hasName("component"))
                        elements.push_back(element);
                } while (element.toNextElement());
            }
            const bool adaptToStereo = !complete && stereoInput;
            if (restoreSameLayoutXml(elements, adaptToStereo)) {
                if (complete)
                    completePass(parent);
                m_rack.markRackChanged();
                return;
            }
            rebuildXml(elements, adaptToStereo);
        }
    }
    if (complete)
        completePass(parent);
}

bool RackDocument::restoreSameLayoutXml(const std::vector<Node>& elements, bool adaptToStereo)
{
    const std::vector<Component*> units = movableUnits();
    if (units.size() != elements.size())
        return false;
    Database* root = m_rack.database();
    BufferLock bufferLock(root != nullptr ? root->undoBuffer() : nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
        std::string text;
        if (!elements[i].getAttribute("id", text) ||
            OVN::XML::toUInt(text) != static_cast<uint32_t>(units[i]->typeId()))
            return false;
    }
    ComponentsDatabase* components = componentsDatabase();
    for (size_t i = 0; i < units.size(); ++i) {
        Component* unit = units[i];
        snapshot(unit);
        const Node element = elements[i];
        const bool toStereo =
            adaptToStereo && !(components != nullptr && components->defaultsToMono(unit->typeId()));
        rewriteRunning(unit, [element, toStereo](Component* u) {
            u->readXml(element);
            if (toStereo)
                u->setStereo(true);
        });
    }
    return true;
}

void RackDocument::rebuildXml(const std::vector<Node>& elements, bool adaptToStereo)
{
    ComponentsDatabase* components = componentsDatabase();
    {
        SuppressCompilation suppress(m_rack);
        removeAllNonFixComponents();
        for (const Node& element : elements) {
            std::string text;
            const int32_t typeId = element.getAttribute("id", text) ? OVN::XML::toInt(text) : 0;
            if (typeId == kLoopStationTypeId && loopStation() != nullptr)
                continue;
            Component* unit = components != nullptr ? components->createComponentFromXml(element) : nullptr;
            if (unit == nullptr)
                continue;
            insertComponent(unit);
            unit->readXml(element);
            if (adaptToStereo && !components->defaultsToMono(unit->typeId()))
                unit->setStereo(true);
        }
        placeLoopStation();
    }
}

// ---- older binary form ----

bool RackDocument::checkBinaryBlock(OVN::GP::Stream& stream) const
{
    ChunkBlockRead block(stream);
    if (!block.isValid())
        return false;
    const int32_t version = block.version();
    if (version >= kVersionLoadMarker) {
        int32_t marker = 0;
        block.read(marker);
        if (marker < 0)
            return block.isValid();
    }
    if (version >= kVersionName) {
        std::string name;
        block.readString(name, version == kVersionUtf16Name ? &OVN::GP::Stream::readUtf16String
                                                            : &OVN::GP::Stream::readString);
    }
    {
        ChunkBlockRead remotePanel(stream);
        if (!remotePanel.finish())
            return false;
    }
    int32_t count = 0;
    block.read(count);
    OVN::GP::IStorage* storage = stream.storage();
    const int64_t left = static_cast<int64_t>(block.endPosition()) - storage->tell();
    if (count < 0 || left < 0 || count > left / kMinUnitBlockBytes)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        ChunkBlockRead unit(stream);
        int32_t typeId = 0;
        unit.read(typeId);
        if (!unit.finish())
            return false;
    }
    return block.isValid();
}

bool RackDocument::checkBinary(OVN::GP::Stream& stream) const
{
    OVN::GP::IStorage* storage = stream.storage();
    const int64_t start = storage != nullptr ? storage->tell() : -1;
    if (start < 0)
        return false;
    const bool sound = checkBinaryBlock(stream);
    storage->seek(start, OVN::GP::kSeekStart);
    return sound;
}

void RackDocument::readBinaryHead(ChunkBlockRead& block, int32_t version)
{
    if (version >= kVersionName) {
        std::string name; // not used
        block.readString(name, version == kVersionUtf16Name ? &OVN::GP::Stream::readUtf16String
                                                            : &OVN::GP::Stream::readString);
    }
    OVN::GP::Stream& stream = *block.stream();
    if (Component* remotePanel = fixedUnit(kRemotePanelTypeId)) {
        rewriteRunning(remotePanel, [&stream](Component* u) { u->readBinary(stream); });
    } else {
        ChunkBlockRead skipped(stream);
    }
}

bool RackDocument::readBinary(OVN::GP::Stream& stream)
{
    if (!fixedUnitsAdded() || stream.storage() == nullptr)
        return false;
    LoadingFlag loading(m_loading);
    OVN::PM::UndoTransactionScope transaction(m_rack.database(), "Load");

    // Nothing is changed unless the block's structure is sound as a whole.
    OVN::GP::IStorage* storage = stream.storage();
    const int64_t start = storage->tell();
    if (start < 0 || !checkBinaryBlock(stream))
        return false;
    storage->seek(start, OVN::GP::kSeekStart);

    bool placeLoop = false;
    {
        ChunkBlockRead block(stream);
        const int32_t version = block.version();
        int32_t marker = 0;
        if (version >= kVersionLoadMarker)
            block.read(marker);
        if (marker >= 0) {
            readBinaryHead(block, version);
            int32_t count = 0;
            block.read(count);
            const int64_t unitsStart = storage->tell();
            if (restoreSameLayoutBinary(stream, count, version)) {
                m_rack.markRackChanged();
            } else {
                storage->seek(unitsStart, OVN::GP::kSeekStart);
                rebuildBinary(stream, count, version);
                placeLoop = true;
            }
        }
        block.finish();
    }
    if (placeLoop)
        placeLoopStation();
    return true;
}

bool RackDocument::restoreSameLayoutBinary(OVN::GP::Stream& stream, int32_t count, int32_t version)
{
    OVN::GP::IStorage* storage = stream.storage();
    const int64_t unitsStart = storage->tell();
    const std::vector<Component*> units = movableUnits();
    if (units.size() != static_cast<size_t>(count))
        return false;
    Database* root = m_rack.database();
    BufferLock bufferLock(root != nullptr ? root->undoBuffer() : nullptr);
    bool same = true;
    for (size_t i = 0; i < units.size() && same; ++i) {
        ChunkBlockRead block(stream);
        int32_t typeId = 0;
        block.read(typeId);
        same = typeId == units[i]->typeId();
    }
    // Back to the first unit block, for the restore or the caller's rebuild.
    storage->seek(unitsStart, OVN::GP::kSeekStart);
    if (!same)
        return false;
    for (Component* unit : units) {
        ChunkBlockRead block(stream);
        int32_t typeId = 0;
        block.read(typeId);
        snapshot(unit);
        rewriteRunning(unit, [&stream](Component* u) { u->readBinary(stream); });
    }
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next()) {
        if (!unit->isFix())
            continue;
        snapshot(unit);
        rewriteRunning(unit, [&stream, version](Component* u) { u->readExtraChunk(stream, version); });
    }
    return true;
}

void RackDocument::rebuildBinary(OVN::GP::Stream& stream, int32_t count, int32_t version)
{
    ComponentsDatabase* components = componentsDatabase();
    {
        Database* root = m_rack.database();
        BufferLock bufferLock(root != nullptr ? root->undoBuffer() : nullptr);
        SuppressCompilation suppress(m_rack);
        removeAllNonFixComponents();
        for (int32_t i = 0; i < count; ++i) {
            ChunkBlockRead block(stream);
            int32_t typeId = 0;
            block.read(typeId);
            Component* unit = components != nullptr ? components->createComponent(typeId) : nullptr;
            if (unit == nullptr)
                continue;
            if (unit->isFix()) {
                components->deleteComponent(unit, true, true, nullptr);
                continue;
            }
            insertComponent(unit);
            unit->readBinary(stream);
        }
    }
    for (Component* unit = m_rack.first(); unit != nullptr; unit = unit->next())
        if (unit->isFix())
            rewriteRunning(unit, [&stream, version](Component* u) { u->readExtraChunk(stream, version); });
}

} // namespace OVN::VLTR::DB

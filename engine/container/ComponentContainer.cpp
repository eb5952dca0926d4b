#include "engine/container/ComponentContainer.h"

#include "engine/comp/ComponentAudioBase.h"
#include "engine/container/ComponentContainerInsertCommand.h"
#include "engine/container/ComponentContainerRemoveComponent.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentIterator.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/LocalPresetsDB.h"
#include "engine/database/Rack.h"
#include "engine/database/RememberComponent.h"
#include "platform/xml/XmlValues.h"
#include "sound/undo/UndoTransactionScope.h"
#include "engine/tools/LookupHelpers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace OVN::VLTR::COMP {

namespace {

// The rack rebuilds its audio graph once, when the outermost bracket of an edit closes.
class SuppressionBracket {
public:
    explicit SuppressionBracket(OVN::VLTR::DB::Rack* rack) : m_rack(rack)
    {
        if (m_rack != nullptr)
            m_rack->setCompilationSuppressed(true);
    }
    ~SuppressionBracket()
    {
        if (m_rack != nullptr)
            m_rack->setCompilationSuppressed(false);
    }
    SuppressionBracket(const SuppressionBracket&) = delete;
    SuppressionBracket& operator=(const SuppressionBracket&) = delete;

private:
    OVN::VLTR::DB::Rack* m_rack;
};

class StructureChange {
public:
    explicit StructureChange(OVN::VLTR::DB::Rack* rack) : m_rack(rack)
    {
        if (m_rack != nullptr)
            m_rack->beginStructureChange();
    }
    ~StructureChange()
    {
        if (m_rack != nullptr)
            m_rack->endStructureChange();
    }
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

private:
    OVN::VLTR::DB::Rack* m_rack;
};

OVN::XML::Node firstChildNamed(OVN::XML::Node parent, const char* name)
{
    OVN::XML::Node found;
    return OVN::GP::XML::findChildElement(name, parent, found) ? found : OVN::XML::Node{};
}

// Depth first from the node itself: the node, its first child, then its next sibling.
OVN::XML::Node findElement(OVN::XML::Node node, const char* name, int depth = 0)
{
    // Stored documents are outside data: a nesting this deep is not a preset.
    constexpr int kMaxDepth = 256;
    if (node.isNull() || depth > kMaxDepth)
        return {};
    for (OVN::XML::Node current = node;;) {
        if (current.hasName(name))
            return current;
        OVN::XML::Node child = current;
        if (child.toFirstChildElement()) {
            OVN::XML::Node found = findElement(child, name, depth + 1);
            if (!found.isNull())
                return found;
        }
        if (!current.toNextElement())
            return {};
    }
}

// The "value" of the first "parameter" element in the subtree whose "name" is the given one.
bool findParameterValue(OVN::XML::Node node, const std::string& name, std::string& value, int depth = 0)
{
    constexpr int kMaxDepth = 256;
    if (depth > kMaxDepth)
        return false;
    OVN::XML::Node child = node;
    if (!child.toFirstChildElement())
        return false;
    do {
        std::string text;
        if (child.hasName("parameter") && child.getAttribute("name", text) && text == name)
            return child.getAttribute("value", value);
        if (findParameterValue(child, name, value, depth + 1))
            return true;
    } while (child.toNextElement());
    return false;
}

} // namespace

ComponentContainer::ComponentContainer(int32_t keepRemovedChildren)
    : m_modulation(this), m_keepRemovedChildren(keepRemovedChildren)
{
}

ComponentContainer::~ComponentContainer() = default;

OVN::VLTR::DB::ComponentsDatabase* ComponentContainer::componentsDatabase() const
{
    return m_database != nullptr ? m_database->componentsDatabase() : nullptr;
}

OVN::VLTR::DB::ModulationDatabase* ComponentContainer::rackModulationDatabase() const
{
    OVN::VLTR::DB::RealTimeControlDatabase* control =
        m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->modulationDatabase() : nullptr;
}

std::string ComponentContainer::registeredName(const Component* unit) const
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    const char* name = components != nullptr && unit != nullptr ? components->componentName(unit->typeId()) : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

bool ComponentContainer::rackHasLoopStation() const
{
    if (m_rack == nullptr)
        return false;
    for (OVN::VLTR::DB::ComponentIterator it(m_rack->first(), OVN::VLTR::DB::ComponentIterator::kAll); it.isValid();
         it.next())
        if (it.current()->typeId() == kLoopStationTypeId)
            return true;
    return false;
}

// ---- unit operations ----

void ComponentContainer::attach()
{
    adopt(&m_modulation);
}

OVN::XML::Node ComponentContainer::writeXml(OVN::XML::Node parent)
{
    OVN::XML::Node component = Component::writeXml(parent);
    writeChildrenXml(component);
    return component;
}

void ComponentContainer::readXml(OVN::XML::Node element)
{
    removeChildrenForRead();
    Component::readXml(element);
    readChildrenXml(element);
}

void ComponentContainer::readPresetXml(OVN::XML::Node node)
{
    StructureChange change(m_rack);
    removeChildrenForRead();
    Component::readPresetXml(node);
    readChildrenXml(node);
}

void ComponentContainer::writePresetXml(OVN::XML::Node node)
{
    Component::writePresetXml(node);
    writeChildrenXml(node);
}

void ComponentContainer::deactivate()
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    for (Component* child = first(); child != nullptr;) {
        Component* next = child->next();
        if (components != nullptr)
            components->deleteComponent(child, false, false, nullptr);
        child = next;
    }
    clear();
    Component::deactivate();
}

void ComponentContainer::enterChain()
{
    Component::enterChain();
    for (Component* child = first(); child != nullptr; child = child->next())
        child->enterChain();
}

void ComponentContainer::leaveChain()
{
    Component::leaveChain();
    for (Component* child = first(); child != nullptr; child = child->next())
        child->leaveChain();
}

bool ComponentContainer::isInChain() const
{
    return first() == nullptr;
}

bool ComponentContainer::isOutOfChain() const
{
    return first() != nullptr;
}

void ComponentContainer::clearChildren()
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    while (Component* child = last()) {
        remove(child, false);
        if (components != nullptr)
            components->deleteComponent(child, false, false, nullptr);
    }
}

void ComponentContainer::leaveRack()
{
    for (Component* child = first(); child != nullptr; child = child->next())
        child->leaveRack();
    Component::leaveRack();
}

void ComponentContainer::beforeEnterRack()
{
    Component::beforeEnterRack();
    for (Component* child = first(); child != nullptr; child = child->next())
        child->beforeEnterRack();
}

void ComponentContainer::afterLeaveRack()
{
    for (Component* child = first(); child != nullptr; child = child->next())
        child->afterLeaveRack();
    if (OVN::VLTR::DB::ModulationDatabase* rackLevel = rackModulationDatabase())
        rackLevel->withdrawContainerDatabase(this);
}

void ComponentContainer::enterRack()
{
    if (OVN::VLTR::DB::ModulationDatabase* rackLevel = rackModulationDatabase())
        rackLevel->registerContainerDatabase(this, &m_modulation);
    for (Component* child = first(); child != nullptr; child = child->next()) {
        child->enterRack();
        if (child->hasAudio())
            child->audio()->applyModulation();
    }
    Component::enterRack();
}

void ComponentContainer::setStereo(bool on)
{
    for (Component* child = first(); child != nullptr; child = child->next())
        child->setStereo(on);
}

bool ComponentContainer::containsUnit(const Component* unit) const
{
    return contains(unit);
}

// ---- children ----

void ComponentContainer::prepareChild(Component* unit)
{
    unit->setSerial(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(unit))));
    unit->setParentContainer(this);
    unit->attachToRack(m_rack);
    unit->createAudioObject();
    if (!unit->hasAudio())
        return;
    unit->activate();
    unit->audio()->createParameters();
    unit->audio()->registerModulationSources();
}

Component* ComponentContainer::createComponent(uint32_t typeId)
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    Component* unit = components != nullptr ? components->createComponent(static_cast<int32_t>(typeId)) : nullptr;
    if (unit != nullptr)
        prepareChild(unit);
    return unit;
}

void ComponentContainer::writeChildrenXml(OVN::XML::Node node)
{
    OVN::XML::Node list;
    node.appendChild("component-container", nullptr, &list);
    std::string text;
    OVN::XML::assignInt(text, count());
    list.setAttribute("num-components", text);
    list.setAttribute("content-visibility", m_contentVisible ? "1" : "0");
    for (Component* child = first(); child != nullptr; child = child->next()) {
        OVN::XML::Node data;
        list.appendChild("component-data", nullptr, &data);
        OVN::XML::assignInt(text, child->typeId());
        data.setAttribute("component-id", text);
        child->writeXml(data);
    }
    m_modulation.writeXml(node);
}

void ComponentContainer::readChildrenXml(OVN::XML::Node node)
{
    StructureChange change(m_rack);
    std::vector<Component*> reuse;
    reuse.swap(m_reuseCandidates);

    OVN::XML::Node list = node.hasName("component-container") ? node : firstChildNamed(node, "component-container");
    if (list.isNull())
        return;
    std::string text;
    if (!list.getAttribute("num-components", text))
        return;
    // The count only bounds the loop; every child is an element that is there.
    const uint32_t n = OVN::XML::toUInt(text);
    OVN::XML::Node element = list;
    if (!element.toFirstChildElement())
        return;
    if (!reuse.empty() && reuse.size() != n)
        reuse.clear();

    for (uint32_t i = 0; i < n; ++i) {
        if (!element.getAttribute("component-id", text))
            return;
        const uint32_t typeId = OVN::XML::toUInt(text);
        if (!(typeId == kLoopStationTypeId && rackHasLoopStation())) {
            Component* unit = nullptr;
            if (i < reuse.size() && reuse[i] != nullptr && static_cast<uint32_t>(reuse[i]->typeId()) == typeId)
                unit = reuse[i];
            else
                unit = createComponent(typeId);
            if (unit != nullptr) {
                append(unit, true);
                if (unit->hasAudio())
                    unit->audio()->resetParametersToDefaults();
                OVN::XML::Node component = element;
                if (component.toFirstChildElement())
                    unit->readXml(component);
            }
        }
        if (!element.toNextElement())
            break;
    }
    if (list.getAttribute("content-visibility", text))
        m_contentVisible = OVN::XML::toUInt(text) != 0;
    m_modulation.readXml(node, false);
}

void ComponentContainer::dropForRead(Component* unit)
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    if (components != nullptr)
        components->removeComponentControlsNoUndo(unit);
    remove(unit, true);
    if (!keepsRemovedChildren() && components != nullptr)
        components->deleteComponent(unit, false, false, nullptr);
}

void ComponentContainer::removeChildrenForRead()
{
    for (;;) {
        Component* child = first();
        while (child != nullptr && child->isFix())
            child = child->next();
        if (child == nullptr)
            break;
        Component* head = child->groupHead();
        for (int32_t i = head->partnerCount() - 1; i >= 0; --i) {
            Component* partner = head->partner(i);
            if (partner != nullptr && partner != child && contains(partner))
                dropForRead(partner);
        }
        dropForRead(child);
    }
    m_modulation.removeAllConnections(false);
    setPresetInfo(std::string(), std::string(), kPresetUser);
    if (m_rack != nullptr)
        m_rack->markRackChanged();
}

void ComponentContainer::setReuseCandidates(std::vector<Component*>& units)
{
    m_reuseCandidates.assign(units.begin(), units.end());
    units.clear();
}

bool ComponentContainer::summarizeContent(OVN::XML::Node node, ContainerContentSummary& summary)
{
    OVN::XML::Node element = findElement(node, "component-data");
    if (element.isNull())
        return true;
    do {
        std::string text;
        const uint32_t typeId = element.getAttribute("component-id", text) ? OVN::XML::toUInt(text) : 0;
        summary.typeIds.insert(static_cast<int>(typeId));
        std::string value;
        switch (typeId) {
        case kOriginalCabinetTypeId:
            summary.cabinets.emplace(findParameterValue(element, "Cabinet", value) ? OVN::XML::toUInt(value) : 24u, 0u);
            break;
        case static_cast<uint32_t>(kMatchedCabinetTypeId):
            summary.matchedCabinets.insert(findParameterValue(element, "Cabinet", value) ? OVN::XML::toInt(value) : 9);
            break;
        case kControlRoomTypeId:
            if (findParameterValue(element, "Setup", value))
                summary.controlRooms.insert(static_cast<int>(OVN::XML::toUInt(value)));
            break;
        case kControlRoomCustom8TypeId:
            for (int i = 1; i <= 8; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "Cabinet %d", i);
                if (findParameterValue(element, name, value))
                    summary.customRooms.insert(OVN::XML::toInt(value));
            }
            break;
        default:
            break;
        }
    } while (element.toNextElement());
    return true;
}

// ---- undoable edits of the children ----

void ComponentContainer::insertChildWithUndo(Component* unit, Component* neighbour, bool insertAfter,
                                             bool withPartners)
{
    OVN::PM::UndoTransactionScope transaction(this, "Insert Component: " + registeredName(unit));
    SuppressionBracket suppression(m_rack);
    executeCommand(std::make_unique<ComponentContainerInsertCommand>(this, unit, neighbour, insertAfter ? 1 : 0),
                   kLockNone);
    if (!withPartners)
        return;
    Component* previous = unit;
    for (int32_t i = 0; i < unit->partnerCount(); ++i) {
        Component* partner = unit->partner(i);
        if (partner == nullptr)
            continue;
        prepareChild(partner);
        insertChildWithUndo(partner, previous, true, false);
        if (partner->hasAudio())
            partner->audio()->resetParametersToDefaults();
        previous = partner;
    }
    addCompanions(unit);
}

void ComponentContainer::addCompanions(Component* unit)
{
    if (!unit->wantsCompanions())
        return;
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    if (components == nullptr)
        return;
    Component* previous = unit;
    for (int32_t i = 0; i < unit->companionCount(); ++i) {
        Component* companion = components->createComponent(unit->companionTypeId(i));
        if (companion == nullptr)
            continue;
        prepareChild(companion);
        insertChildWithUndo(companion, previous, true, false);
        if (companion->hasAudio())
            companion->audio()->resetParametersToDefaults();
        unit->configureCompanion(i, companion);
        if (m_rack != nullptr && m_rack->isStereoInput())
            companion->setStereo(true);
        companion->switchOn(true);
        previous = companion;
    }
}

void ComponentContainer::removeOneWithUndo(Component* unit)
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    if (components != nullptr)
        components->removeComponentControls(unit, &m_modulation);
    executeCommand(std::make_unique<ComponentContainerRemoveComponent>(this, unit, unit->next(), 0), kLockNone);
    if (components != nullptr)
        components->deleteComponent(unit, true, true, &m_modulation);
}

void ComponentContainer::removeChildWithUndo(Component* unit, bool withPartners)
{
    if (unit == nullptr || !contains(unit))
        return;
    OVN::PM::UndoTransactionScope transaction(this, "Remove " + registeredName(unit));
    SuppressionBracket suppression(m_rack);
    Component* target = unit;
    if (withPartners) {
        Component* head = unit->groupHead();
        if (head != nullptr && contains(head))
            target = head;
        for (int32_t i = target->partnerCount() - 1; i >= 0; --i) {
            Component* partner = target->partner(i);
            if (partner != nullptr && partner != target && contains(partner))
                removeOneWithUndo(partner);
        }
    }
    removeOneWithUndo(target);
}

void ComponentContainer::finishNewUnit(Component* unit, const std::string& presetName, const std::string& presetBank)
{
    if (unit->hasAudio())
        unit->audio()->resetParametersToDefaults();
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    OVN::VLTR::DB::LocalPresetsDB* presets = components != nullptr ? components->localPresets() : nullptr;
    if (!presetName.empty()) {
        if (presets != nullptr)
            presets->loadComponentPreset(unit, presetBank, presetName);
    } else {
        unit->loadDefaultPreset();
    }
    if (m_rack != nullptr && m_rack->isStereoInput())
        unit->setStereo(true);
}

Component* ComponentContainer::swapChild(Component* oldChild, int32_t typeId, const std::string& presetName,
                                         const std::string& presetBank)
{
    Component* unit = createComponent(static_cast<uint32_t>(typeId));
    if (unit == nullptr)
        return nullptr;
    OVN::PM::UndoTransactionScope transaction(this, "Create Component: " + registeredName(unit));
    SuppressionBracket suppression(m_rack);
    executeCommand(std::make_unique<OVN::VLTR::DB::RememberComponent>(unit), 1);
    {
        OVN::PM::UndoTransactionScope swap(this, "Component Swap");
        SuppressionBracket inner(m_rack);
        Component* neighbour = nullptr;
        bool after = false;
        if (oldChild->next() != nullptr) {
            neighbour = oldChild->next();
        } else if (oldChild->previous() != nullptr) {
            neighbour = oldChild->previous();
            after = true;
        }
        removeChildWithUndo(oldChild, true);
        // The neighbour may have left as a partner of the old child: then the new unit goes
        // where the list now ends.
        if (neighbour != nullptr && !contains(neighbour))
            neighbour = nullptr;
        insertChildWithUndo(unit, neighbour, after, true);
    }
    finishNewUnit(unit, presetName, presetBank);
    return unit;
}

Component* ComponentContainer::replaceChildren(std::vector<Component*> units, int32_t typeId,
                                               const std::string& presetName, const std::string& presetBank)
{
    // Depth-first positions over the container's whole subtree.
    std::vector<Component*> order;
    for (OVN::VLTR::DB::ComponentIterator it(first(), OVN::VLTR::DB::ComponentIterator::kAll); it.isValid();
         it.next())
        order.push_back(it.current());
    auto position = [&order](Component* unit) {
        return std::find(order.begin(), order.end(), unit) - order.begin();
    };
    std::stable_sort(units.begin(), units.end(),
                     [&position](Component* a, Component* b) { return position(a) < position(b); });

    Component* unit = createComponent(static_cast<uint32_t>(typeId));
    if (unit == nullptr)
        return nullptr;
    OVN::PM::UndoTransactionScope transaction(this, "Create Component: " + registeredName(unit));
    SuppressionBracket suppression(m_rack);
    executeCommand(std::make_unique<OVN::VLTR::DB::RememberComponent>(unit), 1);

    Component* place = units.empty() ? nullptr : units.front()->previous();
    for (Component* old : units)
        if (contains(old))
            removeChildWithUndo(old, true);
    if (place != nullptr && contains(place))
        insertChildWithUndo(unit, place, true, true);
    else if (first() != nullptr)
        insertChildWithUndo(unit, first(), false, true);
    else
        insertChildWithUndo(unit, nullptr, false, true);
    finishNewUnit(unit, presetName, presetBank);
    return unit;
}

void ComponentContainer::clearContainer()
{
    OVN::PM::UndoTransactionScope transaction(this, "Clear Container");
    SuppressionBracket suppression(m_rack);
    m_modulation.removeAllConnections(true);
    for (;;) {
        Component* child = first();
        while (child != nullptr && child->isFix())
            child = child->next();
        if (child == nullptr)
            break;
        removeChildWithUndo(child, true);
    }
    setPresetInfo(std::string(), std::string(), kPresetUser);
}

void ComponentContainer::clearChildAssignments(OVN::VLTR::DB::BlockingUndoSubscriber* subscriber)
{
    OVN::PM::UndoTransactionScope transaction(subscriber, "Clear Container Assignments");
    SuppressionBracket suppression(m_rack);
    m_modulation.removeAllConnections(true);
    removeChildControls();
}

void ComponentContainer::removeChildControls()
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    if (components == nullptr)
        return;
    for (Component* child = first(); child != nullptr; child = child->next())
        if (!child->isFix())
            components->removeComponentControls(child, &m_modulation);
}

void ComponentContainer::removeChildControlsNoUndo()
{
    OVN::VLTR::DB::ComponentsDatabase* components = componentsDatabase();
    if (components == nullptr)
        return;
    for (Component* child = first(); child != nullptr; child = child->next())
        if (!child->isFix())
            components->removeComponentControlsNoUndo(child);
}

} // namespace OVN::VLTR::COMP

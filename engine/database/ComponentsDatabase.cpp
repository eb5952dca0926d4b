#include "engine/database/ComponentsDatabase.h"

#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/ComponentDescriptor.h"
#include "engine/control/MacroControlDatabase.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/Database.h"
#include "engine/database/ProductInfo.h"
#include "platform/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoTransactionScope.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace OVN::VLTR::DB {

namespace {

// Names of the types first registered in any database of the process; they outlive the
// databases so that names stay available after a plug-in instance is gone.
std::map<int32_t, std::string>& processNames()
{
    static std::map<int32_t, std::string> names;
    return names;
}

// Inserts after every entry whose name is not greater, so equal names keep their order.
void insertByName(std::vector<COMP::ComponentDescriptor*>& list, COMP::ComponentDescriptor* descriptor)
{
    auto at = std::upper_bound(list.begin(), list.end(), descriptor,
                               [](const COMP::ComponentDescriptor* a, const COMP::ComponentDescriptor* b) {
                                   return a->typeName() < b->typeName();
                               });
    list.insert(at, descriptor);
}

void addCategory(std::map<int32_t, std::string>& table, const std::string& category)
{
    for (const auto& entry : table)
        if (entry.second == category)
            return;
    table.emplace(static_cast<int32_t>(table.size()), category);
}

// The amplifier types that start in mono while the setting is on.
constexpr int32_t kMonoTypes[] = {152000, 150000, 151000, 162000, 300000, 163000, 176000, 172000, 177000};

// Switches the buffer's recording for one deletion and back on every way out.
class RecordingSwitch {
public:
    RecordingSwitch(OVN::PM::UndoBuffer* buffer, bool recording) : m_buffer(buffer), m_was(buffer->isRecording())
    {
        m_buffer->setRecording(recording);
    }
    ~RecordingSwitch() { m_buffer->setRecording(m_was); }
    RecordingSwitch(const RecordingSwitch&) = delete;
    RecordingSwitch& operator=(const RecordingSwitch&) = delete;

private:
    OVN::PM::UndoBuffer* m_buffer;
    bool m_was;
};

ModulationDatabase* rackModulation(Database* root)
{
    RealTimeControlDatabase* control = root != nullptr ? root->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->modulationDatabase() : nullptr;
}

// Drops a unit's slots, connections and assignments in the given databases.
void removeControls(COMP::Component* unit, ModulationDatabase* targets, MacroControlDatabase* macros,
                    ModulationDatabase* sources, bool withUndo)
{
    COMP::ComponentAudioBase* binding = unit->audio();
    for (const auto& parameter : binding->parameters()) {
        parameter->setHostIndex(-1);
        if (targets != nullptr)
            targets->removeConnectionsToTarget(parameter.get(), withUndo);
        if (macros != nullptr)
            macros->removeAssignmentsOfParameter(parameter.get(), withUndo);
    }
    if (sources == nullptr)
        return;
    for (COMP::ModulationSource* source : binding->modulationSources()) {
        sources->removeConnectionsOfSource(source, withUndo);
        sources->unregisterSource(source);
    }
}

} // namespace

ComponentsDatabase::ComponentsDatabase() = default;

ComponentsDatabase::~ComponentsDatabase()
{
    clearRegistry();
    flushDeferredDeletions();
}

void ComponentsDatabase::attach()
{
    adopt(&m_presets);
}

// ---- registry ----

void ComponentsDatabase::registerDescriptor(COMP::ComponentDescriptor* descriptor)
{
    std::unique_ptr<COMP::ComponentDescriptor> owned(descriptor);
    if (!descriptor)
        return;
    // Reserve first so that no insertion below can throw after the ownership has moved.
    m_all.reserve(m_all.size() + 1);
    m_visible.reserve(m_visible.size() + 1);
    m_replaced.reserve(m_replaced.size() + 1);

    auto& slot = m_byId[descriptor->typeId()];
    if (slot)
        m_replaced.push_back(std::move(slot));
    slot = std::move(owned);

    insertByName(m_all, descriptor);
    if (!descriptor->isHidden())
        insertByName(m_visible, descriptor);
    bool known = false;
    for (const auto& entry : m_categories)
        known = known || entry.second == descriptor->category();
    if (!known) {
        addCategory(m_categories, descriptor->category());
        if (!descriptor->isHidden())
            addCategory(m_visibleCategories, descriptor->category());
    }
    processNames().emplace(descriptor->typeId(), descriptor->typeName());
}

COMP::ComponentDescriptor* ComponentsDatabase::findDescriptor(int32_t typeId) const
{
    auto it = m_byId.find(typeId);
    return it != m_byId.end() ? it->second.get() : nullptr;
}

const char* ComponentsDatabase::componentName(int32_t typeId) const
{
    const COMP::ComponentDescriptor* descriptor = findDescriptor(typeId);
    return descriptor ? descriptor->typeName().c_str() : nullptr;
}

int32_t ComponentsDatabase::typeIdByName(const std::string& name) const
{
    for (const auto& entry : m_byId)
        if (entry.second->typeName() == name)
            return entry.first;
    return 0;
}

std::string ComponentsDatabase::typeName(int32_t typeId)
{
    auto it = processNames().find(typeId);
    return it != processNames().end() ? it->second : std::string();
}

int32_t ComponentsDatabase::typeIdOfName(const std::string& name)
{
    for (const auto& entry : processNames())
        if (entry.second == name)
            return entry.first;
    return 0;
}

std::vector<COMP::ComponentDescriptor*> ComponentsDatabase::descriptorsOfCategory(const std::string& category) const
{
    std::vector<COMP::ComponentDescriptor*> result;
    for (COMP::ComponentDescriptor* descriptor : m_all)
        if (descriptor->category() == category)
            result.push_back(descriptor);
    return result;
}

void ComponentsDatabase::clearRegistry()
{
    m_all.clear();
    m_visible.clear();
    m_categories.clear();
    m_visibleCategories.clear();
    m_byId.clear();
    m_replaced.clear();
}

// ---- units ----

COMP::Component* ComponentsDatabase::createComponent(int32_t typeId)
{
    const COMP::ComponentDescriptor* descriptor = findDescriptor(typeId);
    if (!descriptor)
        return nullptr;
    std::unique_ptr<COMP::Component> unit(descriptor->create());
    if (unit)
        adopt(unit.get());
    return unit.release();
}

COMP::Component* ComponentsDatabase::createComponentFromXml(OVN::XML::Node element)
{
    std::string text;
    if (!element.getAttribute("id", text))
        return nullptr;
    int32_t typeId = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && (*first == ' ' || *first == '\t'))
        ++first;
    if (first != last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, typeId);
    if (error != std::errc() || end == first)
        return nullptr;
    return createComponent(typeId);
}

// ---- deletion ----

bool ComponentsDatabase::DeleteComponent::execute(bool /*forward*/, int /*reason*/)
{
    return true;
}

bool ComponentsDatabase::DeleteComponent::discard()
{
    // Undone, the unit is back in its list and belongs to it again.
    if (!isApplied() || m_unit == nullptr)
        return true;
    discardRemovedUnit(m_unit);
    return true;
}

void ComponentsDatabase::deleteComponent(COMP::Component* unit, bool undoable, bool recording,
                                         ModulationDatabase* modulationDatabase)
{
    if (unit == nullptr)
        return;
    OVN::PM::UndoBuffer* buffer = undoable ? undoBuffer() : nullptr;
    if (buffer == nullptr) {
        removeComponentControlsNoUndo(unit);
        pushDeferredDeletion(unit);
        return;
    }
    RecordingSwitch switchRecording(buffer, recording);
    OVN::PM::UndoTransactionScope transaction(this, "Delete Component");
    removeComponentControls(unit, modulationDatabase != nullptr ? modulationDatabase : rackModulation(m_database));
    executeCommand(std::make_unique<DeleteComponent>(unit), kLockNone);
}

void ComponentsDatabase::removeComponentControls(COMP::Component* unit, ModulationDatabase* modulationDatabase)
{
    if (unit == nullptr || !unit->hasAudio())
        return;
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    if (control != nullptr)
        lock = std::unique_lock<std::recursive_mutex>(control->controlLock());
    ModulationDatabase* sources = modulationDatabase != nullptr ? modulationDatabase : rackModulation(m_database);
    // Parameters are connected and assigned in the databases of the unit's own list.
    ComponentContainer* list = unit->parentContainer();
    ModulationDatabase* targets = list != nullptr ? list->modulationDatabase() : sources;
    MacroControlDatabase* macros = list != nullptr ? list->controllerDatabase()
                                                   : (control != nullptr ? control->controllerDatabase() : nullptr);
    removeControls(unit, targets, macros, sources, true);
}

void ComponentsDatabase::removeComponentControlsNoUndo(COMP::Component* unit)
{
    if (unit == nullptr || !unit->hasAudio())
        return;
    // The undo worker gets here for units whose former list may be gone already, so only the
    // rack-level databases are asked.
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    if (control == nullptr) {
        for (const auto& parameter : unit->audio()->parameters())
            parameter->setHostIndex(-1);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(control->controlLock());
    removeControls(unit, control->modulationDatabase(), control->controllerDatabase(), control->modulationDatabase(),
                   false);
}

bool ComponentsDatabase::ringPush(COMP::Component* unit)
{
    size_t write = m_write.load(std::memory_order_relaxed);
    size_t next = (write + 1) % m_ring.size();
    if (next == m_read.load(std::memory_order_acquire))
        return false;
    m_ring[write] = unit;
    m_write.store(next, std::memory_order_release);
    return true;
}

void ComponentsDatabase::pushDeferredDeletion(COMP::Component* unit)
{
    if (!unit)
        return;
    std::lock_guard<std::mutex> lock(m_producer);
    // Units waiting in the overflow list go first, keeping the queue order.
    size_t moved = 0;
    while (moved < m_overflow.size() && ringPush(m_overflow[moved]))
        ++moved;
    m_overflow.erase(m_overflow.begin(), m_overflow.begin() + static_cast<std::ptrdiff_t>(moved));
    if (!m_overflow.empty() || !ringPush(unit))
        m_overflow.push_back(unit);
}

void ComponentsDatabase::discardRemovedUnit(COMP::Component*& unit)
{
    if (unit == nullptr)
        return;
    Database* root = unit->database();
    ComponentsDatabase* components = root != nullptr ? root->componentsDatabase() : nullptr;
    if (components == nullptr)
        return;
    components->removeComponentControlsNoUndo(unit);
    components->pushDeferredDeletion(unit);
    unit = nullptr;
}

void ComponentsDatabase::destroyQueued(COMP::Component* unit)
{
    // A failing switch-off or deactivation must not keep the unit alive or stop the flush.
    try {
        unit->switchOff(false);
    } catch (...) {
    }
    try {
        unit->deactivate();
    } catch (...) {
    }
    delete unit;
}

void ComponentsDatabase::flushDeferredDeletions()
{
    size_t read = m_read.load(std::memory_order_relaxed);
    while (read != m_write.load(std::memory_order_acquire)) {
        COMP::Component* unit = m_ring[read];
        m_ring[read] = nullptr;
        read = (read + 1) % m_ring.size();
        m_read.store(read, std::memory_order_release);
        destroyQueued(unit);
    }
    // The overflow list belongs to the producers; the flush takes it only when no push is
    // running (it must not wait on the audio thread). Otherwise the next push or flush does.
    std::unique_lock<std::mutex> lock(m_producer, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    std::vector<COMP::Component*> waiting;
    waiting.swap(m_overflow);
    lock.unlock();
    for (COMP::Component* unit : waiting)
        destroyQueued(unit);
}

size_t ComponentsDatabase::pendingDeletions() const
{
    size_t write = m_write.load(std::memory_order_acquire);
    size_t read = m_read.load(std::memory_order_acquire);
    size_t inRing = (write + m_ring.size() - read) % m_ring.size();
    std::lock_guard<std::mutex> lock(m_producer);
    return inRing + m_overflow.size();
}

// ---- start and end ----

void ComponentsDatabase::start()
{
    bool mono = m_monoByDefault;
    OVN::GP::Registry::getBool(kMonoSettingName, m_monoByDefault, mono, OVN::GP::Registry::UserThenMachine);
    m_monoByDefault = mono;
    registerComponentTypes();
    m_registered = true;
    readFavorites();
}

void ComponentsDatabase::shutdown()
{
    if (m_registered) {
        writeFavorites();
        clearRegistry();
        m_registered = false;
    }
    flushDeferredDeletions();
    m_presets.dropAllRepositories();
}

// ---- favourites ----

std::filesystem::path ComponentsDatabase::favoritesPath()
{
    return OVN::GP::localAppDataMakerFolder() / OVN::VLTR::APP::productName / kFavoritesFileName;
}

bool ComponentsDatabase::writeFavorites()
{
    // Without the XML library (a database used outside the plug-in) there is no file.
    if (!OVN::XML::isInitialized())
        return false;
    try {
        OVN::XML::Document document;
        if (!document.create("component-favorites-root"))
            return false;
        OVN::XML::Node root;
        if (!document.getRoot(root))
            return false;
        OVN::XML::Node list;
        root.appendChild("component-favorites", nullptr, &list);
        int index = 0;
        for (const std::string& favorite : m_favorites)
            list.setAttribute(("favorite" + std::to_string(index++)).c_str(), favorite);
        const std::filesystem::path path = favoritesPath();
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        return document.writeFile(path.u16string());
    } catch (const std::exception&) {
        // No home folder or a text the XML layer refuses: the favourites stay in memory.
        return false;
    }
}

bool ComponentsDatabase::readFavorites()
{
    if (!OVN::XML::isInitialized())
        return false;
    try {
        OVN::XML::Document document;
        if (!document.readFile(favoritesPath().u16string()))
            return false;
        OVN::XML::Node element;
        if (!document.getRoot(element) || !element.toFirstChildElement())
            return false;
        while (!element.hasName("component-favorites"))
            if (!element.toNextElement())
                return false;
        const size_t count = element.attributeCount();
        std::string value;
        for (size_t i = 0; i < count; ++i)
            if (element.getAttribute(("favorite" + std::to_string(i)).c_str(), value))
                m_favorites.insert(value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- mono default ----

void ComponentsDatabase::setMonoByDefault(bool on)
{
    OVN::GP::Registry::setBool(kMonoSettingName, on, OVN::GP::Registry::User);
    m_monoByDefault = on;
}

bool ComponentsDatabase::defaultsToMono(int32_t typeId) const
{
    if (!m_monoByDefault)
        return false;
    return std::find(std::begin(kMonoTypes), std::end(kMonoTypes), typeId) != std::end(kMonoTypes);
}

} // namespace OVN::VLTR::DB

#include "engine/database/ComponentsDatabase.h"

#include "engine/comp/Component.h"
#include "engine/comp/ComponentDescriptor.h"

#include <algorithm>
#include <charconv>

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

} // namespace

ComponentsDatabase::ComponentsDatabase() = default;

ComponentsDatabase::~ComponentsDatabase()
{
    clearRegistry();
    flushDeferredDeletions();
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
    registerComponentTypes();
    m_registered = true;
}

void ComponentsDatabase::shutdown()
{
    if (m_registered) {
        clearRegistry();
        m_registered = false;
    }
    flushDeferredDeletions();
}

// ---- mono default ----

bool ComponentsDatabase::defaultsToMono(int32_t typeId) const
{
    if (!m_monoByDefault)
        return false;
    return std::find(std::begin(kMonoTypes), std::end(kMonoTypes), typeId) != std::end(kMonoTypes);
}

} // namespace OVN::VLTR::DB

#pragma once
// The components database of one plug-in instance: the registry of every unit type (lookups
// by type id, by name and by category, creation by type id), the deferred deletion of units
// the rack has let go of, and the mono default of new units. The registry, the lookups and
// the creation run on the user-interface thread; units are queued for deletion on the
// user-interface thread and by the undo worker, and the audio rack flushes the queue right
// after it has swapped in new process lists.

#include "engine/database/DatabaseOwner.h"
#include "platform/xml/Node.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OVN::VLTR::COMP {
class Component;
class ComponentDescriptor;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::DB {

class LocalPresetsDB;

class ComponentsDatabase : public DatabaseOwner {
public:
    // Units the deletion ring holds at most; further units wait in the overflow list.
    static constexpr size_t kDeletionCapacity = 1024;

    ComponentsDatabase();
    // Destroys the descriptors and every unit still queued for deletion.
    ~ComponentsDatabase() override;

    // ---- registry ----

    // Takes ownership of the descriptor and enters it into the lookup tables: the id table
    // (a later entry of the same id replaces the mapping), the name-ordered lists (an entry
    // goes after equal names), the category tables and the process-wide name table.
    void registerDescriptor(COMP::ComponentDescriptor* descriptor);
    // Fills the registry with every unit type; nothing here, the concrete database knows them.
    virtual void registerComponentTypes() {}

    COMP::ComponentDescriptor* findDescriptor(int32_t typeId) const;
    // The display name registered for the type id, owned by the registry; null when the type
    // is not registered.
    virtual const char* componentName(int32_t typeId) const;
    // The lowest type id whose display name equals the name byte for byte; 0 when none does.
    int32_t typeIdByName(const std::string& name) const;

    // Process-wide: the name first registered for the id in any database of the process, or
    // an empty text; and the lowest type id with that name, or 0. The table is written on the
    // thread that initialises the databases.
    static std::string typeName(int32_t typeId);
    static int32_t typeIdOfName(const std::string& name);

    // Category tables: index (order of first registration) to category key; the visible table
    // leaves "Hidden" out.
    const std::map<int32_t, std::string>& categories() const { return m_categories; }
    const std::map<int32_t, std::string>& visibleCategories() const { return m_visibleCategories; }
    // All descriptors, and those outside "Hidden", in ascending byte order of their names.
    const std::vector<COMP::ComponentDescriptor*>& allDescriptors() const { return m_all; }
    const std::vector<COMP::ComponentDescriptor*>& visibleDescriptors() const { return m_visible; }
    // The descriptors of one category in name order.
    std::vector<COMP::ComponentDescriptor*> descriptorsOfCategory(const std::string& category) const;

    // ---- units ----

    // A new unit of the type linked to this database's root (its attach has run), owned by
    // the caller and in no list yet; null for an unknown type id.
    COMP::Component* createComponent(int32_t typeId);
    // The same for the element's attribute "id"; null when it is missing or not a number.
    COMP::Component* createComponentFromXml(OVN::XML::Node element);

    // Hands a unit that has left its list to deferred deletion. Never drops a unit: when the
    // ring is full, the unit waits in the overflow list until the next push or flush.
    void pushDeferredDeletion(COMP::Component* unit);
    // Destroys every queued unit in queue order (switched off without fade, deactivated,
    // destroyed). The audio rack calls it after a process-list swap; shutdown calls it.
    void flushDeferredDeletions();
    // Units queued and not yet destroyed (ring and overflow list).
    size_t pendingDeletions() const;

    // ---- start and end ----

    // Registers every unit type (registerComponentTypes).
    void start();
    // Destroys the descriptors and clears the registry, then flushes the deletion queue.
    void shutdown();
    bool isRegistered() const { return m_registered; }

    // ---- mono default ----

    bool monoByDefault() const { return m_monoByDefault; }
    void setMonoByDefault(bool on) { m_monoByDefault = on; }
    // True when units of the type are not switched to stereo with a stereo rack input: the
    // setting is on and the type is one of the amplifiers that start in mono.
    virtual bool defaultsToMono(int32_t typeId) const;
    // The store of the user's and the factory component presets; null when there is none.
    virtual LocalPresetsDB* localPresets() { return nullptr; }

private:
    void clearRegistry();
    static void destroyQueued(COMP::Component* unit);
    bool ringPush(COMP::Component* unit);

    std::map<int32_t, std::unique_ptr<COMP::ComponentDescriptor>> m_byId;
    // Descriptors replaced in the id table by a later registration of their id; still listed.
    std::vector<std::unique_ptr<COMP::ComponentDescriptor>> m_replaced;
    std::map<int32_t, std::string> m_categories;
    std::map<int32_t, std::string> m_visibleCategories;
    std::vector<COMP::ComponentDescriptor*> m_all;
    std::vector<COMP::ComponentDescriptor*> m_visible;

    // Deferred deletion: a single-consumer ring of kDeletionCapacity + 1 slots whose indexes
    // lie on separate cache lines; pushes are serialised by the producer mutex, which also
    // guards the overflow list.
    std::array<COMP::Component*, kDeletionCapacity + 1> m_ring{};
    alignas(64) std::atomic<size_t> m_write{0};
    alignas(64) std::atomic<size_t> m_read{0};
    alignas(64) mutable std::mutex m_producer;
    std::vector<COMP::Component*> m_overflow;

    bool m_registered = false;
    bool m_monoByDefault = true;
};

} // namespace OVN::VLTR::DB

#pragma once
// The components database of one plug-in instance: the registry of every unit type (lookups
// by type id, by name and by category, creation by type id), the deletion of units the rack
// has let go of (undoable, and deferred until the audio rack no longer runs them), the
// user's favourite unit types, the mono default of new units and the component preset store.
// The registry, the lookups, the favourites and the creation run on the user-interface
// thread; units are queued for deletion on the user-interface thread and by the undo
// buffer's worker, and the audio rack flushes the queue right after it has swapped in new
// process lists.

#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/database/LocalPresetsDB.h"
#include "platform/xml/Node.h"
#include "sound/undo/UndoCommand.h"

#include <filesystem>
#include <set>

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

class ModulationDatabase;

class ComponentsDatabase : public DatabaseOwner, public BlockingUndoSubscriber {
public:
    // Units the deletion ring holds at most; further units wait in the overflow list.
    static constexpr size_t kDeletionCapacity = 1024;
    // The registry value of the mono default (user scope, then machine scope).
    static constexpr const char* kMonoSettingName = "Varnet Components Default To Mono";
    static constexpr const char* kFavoritesFileName = "Component Favorites.xml";

    // The undo step of a deletion: doing and undoing it change nothing (the unit has left its
    // list already, and the list command brings it back); when the history drops it while
    // the deletion is in effect, the unit's control assignments go and the unit is handed to
    // deferred deletion. Discarding runs on the undo buffer's worker.
    class DeleteComponent : public OVN::PM::UndoCommand {
    public:
        explicit DeleteComponent(OVN::VLTR::COMP::Component* unit)
            : UndoCommand("Components Database Delete Component"), m_unit(unit)
        {
        }
        bool execute(bool forward, int reason) override;
        bool discard() override;
        OVN::VLTR::COMP::Component* unit() const { return m_unit; }

    private:
        OVN::VLTR::COMP::Component* m_unit;
    };

    ComponentsDatabase();
    // Destroys the descriptors and every unit still queued for deletion.
    ~ComponentsDatabase() override;

    // Links the embedded preset store.
    void attach() override;
    // Undo side: the root's buffer, through the root.
    Database* rootDatabase() override { return m_database; }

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

    // Deletes a unit that has already left its list. Undoable: one "Delete Component" step
    // that removes the unit's control assignments (in the given modulation database, else in
    // the rack-level one) with undo commands and files a DeleteComponent, with the buffer's
    // recording switched to recording meanwhile. Otherwise the assignments go without undo and
    // the unit is queued for deferred deletion at once.
    void deleteComponent(OVN::VLTR::COMP::Component* unit, bool undoable, bool recording,
                         ModulationDatabase* modulationDatabase);
    // A unit's control assignments: host-automation slots, modulation connections of its
    // parameters and macro assignments (in the databases of the unit's list), then the
    // connections of its modulation sources and the sources themselves (in the given
    // modulation database, else the rack-level one), with undo commands.
    void removeComponentControls(OVN::VLTR::COMP::Component* unit, ModulationDatabase* modulationDatabase);
    // The same without undo commands, the sources in the rack-level database; holds the
    // real-time control database's control lock (the undo worker calls it too).
    void removeComponentControlsNoUndo(OVN::VLTR::COMP::Component* unit);

    // Hands a unit that has left its list to deferred deletion. Never drops a unit: when the
    // ring is full, the unit waits in the overflow list until the next push or flush.
    void pushDeferredDeletion(COMP::Component* unit);
    // What an undo step that owns a removed unit does when it is discarded: the unit's
    // controls go (without undo) and the unit is queued for deferred deletion through the
    // components database of its root; the pointer is then cleared. Without that database
    // the unit is kept: destroying it while an audio list might still run it is worse.
    static void discardRemovedUnit(COMP::Component*& unit);
    // Destroys every queued unit in queue order (switched off without fade, deactivated,
    // destroyed). The audio rack calls it after a process-list swap; shutdown calls it.
    void flushDeferredDeletions();
    // Units queued and not yet destroyed (ring and overflow list).
    size_t pendingDeletions() const;

    // ---- start and end ----

    // Reads the mono default, registers every unit type (registerComponentTypes) and reads
    // the favourites.
    void start();
    // Writes the favourites, destroys the descriptors and clears the registry (when
    // registered), flushes the deletion queue and lets the preset store drop its repositories.
    void shutdown();
    bool isRegistered() const { return m_registered; }

    // ---- favourites ----

    void addFavorite(const std::string& name) { m_favorites.insert(name); }
    void removeFavorite(const std::string& name) { m_favorites.erase(name); }
    bool isFavorite(const std::string& name) const { return m_favorites.count(name) != 0; }
    const std::set<std::string>& favorites() const { return m_favorites; }
    // The favourites file in the user's local application data: <maker>/<product>/
    // "Component Favorites.xml".
    static std::filesystem::path favoritesPath();
    // Writes the file (atomically); false when it could not be written.
    virtual bool writeFavorites();
    // Adds the file's favourites to those held; a missing or damaged file changes nothing.
    virtual bool readFavorites();

    // ---- mono default ----

    bool monoByDefault() const { return m_monoByDefault; }
    // Stores the setting and writes it to the user's registry value.
    void setMonoByDefault(bool on);
    // True when units of the type are not switched to stereo with a stereo rack input: the
    // setting is on and the type is one of the amplifiers that start in mono.
    virtual bool defaultsToMono(int32_t typeId) const;
    // The store of the user's and the factory component presets.
    virtual LocalPresetsDB* localPresets() { return &m_presets; }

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
    LocalPresetsDB m_presets;

    // Deferred deletion: a single-consumer ring of kDeletionCapacity + 1 slots whose indexes
    // lie on separate cache lines; pushes are serialised by the producer mutex, which also
    // guards the overflow list.
    std::array<COMP::Component*, kDeletionCapacity + 1> m_ring{};
    alignas(64) std::atomic<size_t> m_write{0};
    alignas(64) std::atomic<size_t> m_read{0};
    alignas(64) mutable std::mutex m_producer;
    std::vector<COMP::Component*> m_overflow;

    bool m_registered = false;
    std::set<std::string> m_favorites;
    bool m_monoByDefault = true;
};

} // namespace OVN::VLTR::DB

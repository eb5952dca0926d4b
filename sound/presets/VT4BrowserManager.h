#pragma once
// The preset browser's back end over the sound database, one per instrument: it owns the
// browser controller, knows the instrument and the user's preset folders, publishes changes
// through its signals, runs database queries into ordered preset entry lists and offers the
// item services the browser builds on (ratings, dates, preset paths, sound-design flags).
// Created, attached, shut down and destroyed on the user-interface thread; the query and item
// operations also run on the browser controller's worker thread (every database call takes
// the database mutex itself, so a compound change may be seen half done by the other thread).

#include "engine/instrument/BrowserManager.h"
#include "sound/browser/Signal.h"
#include "sound/db/Query.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <string>

namespace OVN::VLTR::GUI {
class VT4BrowserController;
}

namespace OVN::PM::MGR {

class PresetEntryList;
class PresetLocation;

class VT4BrowserManager : public VLTR::AUDIO::BrowserManager {
public:
    // Sort modes of the query operations.
    static constexpr int32_t kUnsorted = 0;
    static constexpr int32_t kNameAscending = 1;
    static constexpr int32_t kNameDescending = 2;
    // Both order by the positions stored for the list's location.
    static constexpr int32_t kByPosition = 3;
    static constexpr int32_t kByPositionToo = 4;

    // The query callback of every query of the manager: keeps the delivered result worker
    // (an empty one until a result arrives).
    class VT4BrowserManagerDatabaseResults : public OVN::DB::Query::SimpleCallback {
    public:
        explicit VT4BrowserManagerDatabaseResults(std::string text = {}) : m_text(std::move(text)) {}
        const std::shared_ptr<OVN::DB::Query::Vector::Worker>& worker() const { return result; }
        const std::string& text() const { return m_text; }

    private:
        std::string m_text;
    };

    // Both folders are UTF-8 paths: the user content folder's "Rack Presets" and
    // "Component Presets". Creates the browser controller.
    VT4BrowserManager(const std::string& userRackPresetsFolder, const std::string& userComponentPresetsFolder);
    ~VT4BrowserManager() override;

    // ---- life cycle

    // Tells the controller its manager, then keeps the instrument (not owned).
    void setInstrument(VLTR::AUDIO::VellatoneInstrument* instrument);
    // Runs once the root database adopted the manager: the controller connects the
    // instrument's host notifications to its change signal.
    void attach() override;
    // Stops the controller (worker, queued jobs, signals), then commits the sound database.
    void shutdown();

    // VLTR::AUDIO::BrowserManager
    void attachInstrument(VLTR::AUDIO::VellatoneInstrument* instrument) override { setInstrument(instrument); }
    void prepareDestroy() override { shutdown(); }
    VLTR::AUDIO::BrowserController* browserController() override;

    VLTR::GUI::VT4BrowserController* controller() const { return m_controller.get(); }
    VLTR::AUDIO::VellatoneInstrument* instrument() const { return m_instrument; }
    const std::string& userRackPresetsFolder() const { return m_userRackPresetsFolder; }
    const std::string& userComponentPresetsFolder() const { return m_userComponentPresetsFolder; }
    // The product data folder's "Rack Presets" (UTF-8), set by the manager's creator; while it
    // is empty, rack presets are looked for in the user folder only.
    void setFactoryRackPresetsFolder(const std::string& folder) { m_factoryRackPresetsFolder = folder; }
    const std::string& factoryRackPresetsFolder() const { return m_factoryRackPresetsFolder; }

    // ---- queries

    // Runs the query and hands the result worker to results: sort mode 1 orders by "Name"
    // ascending, 2 descending, every other mode leaves the query's order.
    void runQuery(const OVN::DB::Query& query, OVN::DB::Query::Callback& results, int32_t sortMode);
    // Appends one entry (no name, not user, no position) per result item in result order and
    // returns the item count. Sort modes 3 and 4 then order the list by the positions stored
    // for the list's location, entries without a position last.
    int32_t collectPresets(const OVN::DB::Query& query, PresetEntryList& list, int32_t sortMode);
    // The location's items of its own kind, with the list's location text set to the
    // location's text.
    int32_t collectLocation(const PresetLocation& location, PresetEntryList& list, int32_t sortMode);

    // ---- item services

    // Stores the set as a text-list value; commits and emits itemsChanged when asked.
    void setTextListProperty(int32_t item, int32_t key, const std::set<std::string>& texts, bool commit, bool notify);
    // Stores the rating of a valid item; commits when asked; always emits itemsChanged.
    void setPresetRating(int32_t item, int32_t rating, bool commit);
    // Stores the text as the modification date (a valid item is the caller's duty).
    void setModificationDate(int32_t item, const std::string& text);
    // Whether a rack preset of exactly that name is in the database.
    bool hasRackPresetNamed(const std::string& name);
    // The rack preset file of that name in the factory folder when anything of that name
    // exists there, else its path in the user folder (existing or not). Empty for a name that
    // would lead out of the folder.
    std::filesystem::path rackPresetPath(const std::string& name) const;

    // ---- sound-design flags

    void setImportFlag(bool on) { m_importFlag = on; }
    bool importFlag() const { return m_importFlag; }
    void setFileInfoFlag(bool on) { m_fileInfoFlag = on; }
    bool fileInfoFlag() const { return m_fileInfoFlag; }
    void setSaveFlag(bool on) { m_saveFlag = on; }
    bool saveFlag() const { return m_saveFlag; }

    // ---- signals

    // Items were removed, imported or changed in tags or list properties.
    VLTR::Signal<> itemsChanged;
    VLTR::Signal<> signal2;
    // A preset was loaded: its name.
    VLTR::Signal<std::string> presetLoaded;
    // The lowest tag level that changed.
    VLTR::Signal<int32_t> tagLevelChanged;
    // The order inside that location changed.
    VLTR::Signal<std::string> locationOrderChanged;
    // The preset file of the item with that "URL" was rewritten.
    VLTR::Signal<std::string> presetFileWritten;
    VLTR::Signal<> signal7;
    VLTR::Signal<> signal8;
    VLTR::Signal<> signal9;
    VLTR::Signal<> signal10;

private:
    std::string m_userRackPresetsFolder;
    std::string m_userComponentPresetsFolder;
    std::string m_factoryRackPresetsFolder;
    VLTR::AUDIO::VellatoneInstrument* m_instrument = nullptr;
    std::unique_ptr<VLTR::GUI::VT4BrowserController> m_controller;
    bool m_importFlag = false;
    bool m_fileInfoFlag = false;
    bool m_saveFlag = false;
};

// The query of a location's items: the attribute query of its text for depth 1 to 3, the
// empty query for depth 0; restricted by "__ITEM_TYPE" to the location's kind on request.
OVN::DB::Query buildLocationQuery(const PresetLocation& location, bool restrictToType);

} // namespace OVN::PM::MGR

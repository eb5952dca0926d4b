#include "sound/presets/VT4BrowserManager.h"

#include "sound/browser/VT4BrowserController.h"
#include "sound/db/Database.h"
#include "sound/db/Items.h"
#include "sound/db/Ordering.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/info/OrderingKey.h"
#include "sound/info/PresetLocation.h"
#include "sound/presets/ItemProperties.h"
#include "sound/presets/PresetEntryList.h"
#include "sound/presets/PresetNames.h"
#include "sound/presets/PresetPositions.h"

#include <algorithm>
#include <system_error>

namespace OVN::PM::MGR {

VT4BrowserManager::VT4BrowserManager(const std::string& userRackPresetsFolder,
                                     const std::string& userComponentPresetsFolder)
    : m_userRackPresetsFolder(userRackPresetsFolder),
      m_userComponentPresetsFolder(userComponentPresetsFolder),
      m_controller(std::make_unique<VLTR::GUI::VT4BrowserController>())
{
}

VT4BrowserManager::~VT4BrowserManager() = default;

// ---- life cycle

void VT4BrowserManager::setInstrument(VLTR::AUDIO::VellatoneInstrument* instrument)
{
    m_controller->setBrowserManager(this);
    m_instrument = instrument;
}

void VT4BrowserManager::attach()
{
    m_controller->connectInstrument();
}

void VT4BrowserManager::shutdown()
{
    m_controller->shutdown();
    OVN::DB::Database::instance().commit();
}

VLTR::AUDIO::BrowserController* VT4BrowserManager::browserController()
{
    return m_controller.get();
}

// ---- queries

void VT4BrowserManager::runQuery(const OVN::DB::Query& query, OVN::DB::Query::Callback& results, int32_t sortMode)
{
    OVN::DB::SortCriteria criteria;
    if (sortMode == kNameAscending || sortMode == kNameDescending)
        criteria.push_back(OVN::DB::SortCriterion{OVN::DB::findPropertyKey(OVN::DB::kNameKey),
                                                  OVN::DB::Value(std::string()), sortMode == kNameDescending ? 1 : 0});
    OVN::DB::executeQuery(OVN::DB::SortedQuery(query, criteria), results);
}

int32_t VT4BrowserManager::collectPresets(const OVN::DB::Query& query, PresetEntryList& list, int32_t sortMode)
{
    VT4BrowserManagerDatabaseResults results;
    runQuery(query, results, sortMode);
    const OVN::DB::Query::Vector::Worker& worker = *results.worker();
    const int32_t count = worker.size();
    list.entries.reserve(list.entries.size() + static_cast<size_t>(count));
    for (int32_t position = 0; position < count; ++position)
        list.entries.push_back(PresetEntry{std::string(), 0, worker.at(position), -1});

    if (sortMode != kByPosition && sortMode != kByPositionToo)
        return count;
    if (list.locationText.empty())
        return count;
    const int32_t key = orderingKey(list.locationText);
    // No item holds a position in this location: the query's order stands.
    if (OVN::DB::getPropertyEntries(key).empty())
        return count;
    for (PresetEntry& entry : list.entries) {
        int32_t stored = -1;
        if (getIntProperty(entry.item, key, stored) && stored != -1) {
            auto first = std::find_if(list.entries.begin(), list.entries.end(),
                                      [&entry](const PresetEntry& other) { return other.item == entry.item; });
            first->position = stored;
        }
    }
    // Unsigned, so that entries without a position (-1) come last.
    std::stable_sort(list.entries.begin(), list.entries.end(), [](const PresetEntry& a, const PresetEntry& b) {
        return static_cast<uint32_t>(a.position) < static_cast<uint32_t>(b.position);
    });
    return count;
}

int32_t VT4BrowserManager::collectLocation(const PresetLocation& location, PresetEntryList& list, int32_t sortMode)
{
    const OVN::DB::Query query = buildLocationQuery(location, true);
    list.locationText = location.toString(-1, true);
    return collectPresets(query, list, sortMode);
}

OVN::DB::Query buildLocationQuery(const PresetLocation& location, bool restrictToType)
{
    OVN::DB::Query query;
    const uint32_t depth = location.depth();
    if (depth >= 1 && depth <= 3)
        query = OVN::DB::Query::makeAttribute(location.toString(static_cast<int>(depth), true));
    if (!restrictToType)
        return query;
    const std::string& type = location.scheme() == PresetLocation::schemeText(PresetLocation::kRackPresets)
                                  ? PresetLocation::schemeText(PresetLocation::kRackPresets)
                                  : PresetLocation::schemeText(PresetLocation::kComponentPresets);
    return OVN::DB::Query::makeAnd(
        query, OVN::DB::Query::makePropertyEquals(OVN::DB::findPropertyKey(kItemTypeKey), OVN::DB::Value(type)));
}

// ---- item services

void VT4BrowserManager::setTextListProperty(int32_t item, int32_t key, const std::set<std::string>& texts, bool commit,
                                            bool notify)
{
    OVN::DB::StringList list;
    for (const std::string& text : texts)
        list.push_back(text);
    OVN::DB::setItemProperty(item, key, OVN::DB::Value(list));
    if (commit)
        OVN::DB::Database::instance().commit();
    if (notify)
        itemsChanged.emit();
}

void VT4BrowserManager::setPresetRating(int32_t item, int32_t rating, bool commit)
{
    if (item != -1)
        OVN::DB::setItemProperty(item, OVN::DB::findPropertyKey("__PRESET_RATING"), OVN::DB::Value(rating));
    if (commit)
        OVN::DB::Database::instance().commit();
    itemsChanged.emit();
}

void VT4BrowserManager::setModificationDate(int32_t item, const std::string& text)
{
    OVN::DB::setItemProperty(item, OVN::DB::findPropertyKey("__MODIFICATION_DATE"), OVN::DB::Value(text));
}

bool VT4BrowserManager::hasRackPresetNamed(const std::string& name)
{
    const OVN::DB::Query query = OVN::DB::Query::makeAnd(
        OVN::DB::Query::makePropertyEquals(OVN::DB::findPropertyKey(OVN::DB::kNameKey), OVN::DB::Value(name)),
        OVN::DB::Query::makePropertyEquals(OVN::DB::findPropertyKey(kItemTypeKey),
                                           OVN::DB::Value(PresetLocation::schemeText(PresetLocation::kRackPresets))));
    VT4BrowserManagerDatabaseResults results;
    runQuery(query, results, kUnsorted);
    return results.worker()->size() != 0;
}

std::filesystem::path VT4BrowserManager::rackPresetPath(const std::string& name) const
{
    if (!isPlainFileName(name))
        return {};
    const std::string fileName = name + "." + kRackPresetExtension;
    if (!m_factoryRackPresetsFolder.empty()) {
        const std::filesystem::path factory = std::filesystem::path(m_factoryRackPresetsFolder) / fileName;
        std::error_code error;
        // Anything of that name in the factory folder, a folder too, keeps the factory path.
        if (std::filesystem::status(factory, error).type() != std::filesystem::file_type::not_found && !error)
            return factory;
    }
    return std::filesystem::path(m_userRackPresetsFolder) / fileName;
}

} // namespace OVN::PM::MGR

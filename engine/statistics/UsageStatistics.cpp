#include "engine/statistics/UsageStatistics.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace OVN::VLTR::APP {

namespace {

std::atomic<DataTrackingQuery> g_query{nullptr};

struct Figures {
    std::mutex mutex;
    std::set<std::pair<int32_t, std::string>> editedParameters;
    std::set<int32_t> excludedTypes;
    int32_t editedMacroParameters = 0;
    int32_t editedComponentParameters = 0;
};

Figures& figures()
{
    static Figures instance;
    return instance;
}

} // namespace

bool isDataTrackingEnabled()
{
    const DataTrackingQuery query = g_query.load(std::memory_order_acquire);
    return query != nullptr && query();
}

void setDataTrackingQuery(DataTrackingQuery query)
{
    g_query.store(query, std::memory_order_release);
}

bool UsageStatistics::insertEditedParameter(int32_t typeId, const std::string& shortId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedParameters.emplace(typeId, shortId).second;
}

bool UsageStatistics::containsEditedParameter(int32_t typeId, const std::string& shortId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedParameters.count({typeId, shortId}) != 0;
}

bool UsageStatistics::isExcludedType(int32_t typeId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.excludedTypes.count(typeId) != 0;
}

void UsageStatistics::excludeType(int32_t typeId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    f.excludedTypes.insert(typeId);
}

void UsageStatistics::countEditedMacroParameter()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    ++f.editedMacroParameters;
}

void UsageStatistics::countEditedComponentParameter()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    ++f.editedComponentParameters;
}

int32_t UsageStatistics::editedMacroParameters()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedMacroParameters;
}

int32_t UsageStatistics::editedComponentParameters()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedComponentParameters;
}

void UsageStatistics::clear()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    f.editedParameters.clear();
    f.excludedTypes.clear();
    f.editedMacroParameters = 0;
    f.editedComponentParameters = 0;
}

} // namespace OVN::VLTR::APP

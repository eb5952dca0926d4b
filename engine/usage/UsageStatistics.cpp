#include "engine/usage/UsageStatistics.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace OVN::VLTR::APP {

namespace {

struct Figures {
    std::mutex mutex;
    std::set<std::pair<int32_t, std::string>> editedParameters;
    std::set<int32_t> excludedTypes;
    uint32_t editedMacroParameters = 0;
    uint32_t editedUnitParameters = 0;
    uint32_t insertedComponents = 0;
    std::map<std::string, uint32_t> typeNameUses;
    bool loopStationInUse = false;
};

Figures& figures()
{
    static Figures instance;
    return instance;
}

} // namespace

bool UsageStatistics::containsEditedParameter(int32_t typeId, const std::string& shortId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedParameters.count({typeId, shortId}) != 0;
}

bool UsageStatistics::insertEditedParameter(int32_t typeId, const std::string& shortId)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedParameters.insert({typeId, shortId}).second;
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

void UsageStatistics::countEditedUnitParameter()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    ++f.editedUnitParameters;
}

uint32_t UsageStatistics::editedMacroParameters()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedMacroParameters;
}

uint32_t UsageStatistics::editedUnitParameters()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.editedUnitParameters;
}

void UsageStatistics::countComponentInsertion(const std::string& typeName)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    ++f.insertedComponents;
    ++f.typeNameUses[typeName];
}

uint32_t UsageStatistics::insertedComponents()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.insertedComponents;
}

uint32_t UsageStatistics::typeNameUses(const std::string& typeName)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    auto it = f.typeNameUses.find(typeName);
    return it != f.typeNameUses.end() ? it->second : 0;
}

void UsageStatistics::setLoopStationInUse(bool inUse)
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    f.loopStationInUse = inUse;
}

bool UsageStatistics::loopStationInUse()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    return f.loopStationInUse;
}

void UsageStatistics::reset()
{
    Figures& f = figures();
    std::lock_guard lock(f.mutex);
    f.editedParameters.clear();
    f.excludedTypes.clear();
    f.editedMacroParameters = 0;
    f.editedUnitParameters = 0;
    f.insertedComponents = 0;
    f.typeNameUses.clear();
    f.loopStationInUse = false;
}

} // namespace OVN::VLTR::APP

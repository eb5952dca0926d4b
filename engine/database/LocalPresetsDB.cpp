#include "engine/database/LocalPresetsDB.h"

#include <vector>

namespace OVN::VLTR::DB {

void LocalPresetsDB::dropAllRepositories()
{
    std::vector<int32_t> types;
    for (const auto& entry : m_cached)
        types.push_back(entry.first);
    for (int32_t type : types)
        dropRepositories(type);
    m_cached.clear();
}

} // namespace OVN::VLTR::DB

#pragma once
// What a stored container preset holds, as the preset manager and the component preset store
// learn it without building the units: the unit types and the cabinet models they use.
// A plain value; any thread.

#include <cstdint>
#include <map>
#include <set>

namespace OVN::VLTR::COMP {

struct ContainerContentSummary {
    std::set<int> typeIds;
    // Cabinet model of each original cabinet; the value is left for the caller.
    std::map<uint32_t, uint32_t> cabinets;
    std::set<int> matchedCabinets;
    std::set<int> controlRooms;
    std::set<int> customRooms;
};

} // namespace OVN::VLTR::COMP

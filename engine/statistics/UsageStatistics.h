#pragma once
// The running program's usage statistics that the rack model feeds: which parameters were
// edited (counted once per unit type and short id), with separate counts for the macro unit
// and for all other units, and the unit types kept out of the statistics. Process-wide; any
// thread (a mutex guards the sets).
//
// Whether usage data may be collected at all is the application's decision (the usage
// tracker's consent): it installs the query with setDataTrackingQuery; until then nothing is
// collected.

#include <cstdint>
#include <string>

namespace OVN::VLTR::APP {

// True when usage data may be collected.
bool isDataTrackingEnabled();
using DataTrackingQuery = bool (*)();
void setDataTrackingQuery(DataTrackingQuery query);

class UsageStatistics {
public:
    // Adds the pair; true when it was not there yet.
    static bool insertEditedParameter(int32_t typeId, const std::string& shortId);
    static bool containsEditedParameter(int32_t typeId, const std::string& shortId);

    static bool isExcludedType(int32_t typeId);
    static void excludeType(int32_t typeId);

    static void countEditedMacroParameter();
    static void countEditedComponentParameter();
    static int32_t editedMacroParameters();
    static int32_t editedComponentParameters();

    // Empties the sets and counters (a new run's figures; tests).
    static void clear();
};

} // namespace OVN::VLTR::APP

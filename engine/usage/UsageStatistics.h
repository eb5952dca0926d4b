#pragma once
// The usage figures of the running program, shared by all plug-in instances of the process:
// which parameters of which unit types were edited, which unit types are left out of the
// figures, counters of edited parameters and inserted units, and whether a loop recorder is
// in use. Recorded on the user-interface threads of the instances; every operation takes the
// process-wide lock, so instances may record at the same time.

#include <cstdint>
#include <string>

namespace OVN::VLTR::APP {

class UsageStatistics {
public:
    // Edited parameters: a (type id, short id) pair is recorded once.
    static bool containsEditedParameter(int32_t typeId, const std::string& shortId);
    // True when the pair was new.
    static bool insertEditedParameter(int32_t typeId, const std::string& shortId);

    // Unit types whose edits are not counted.
    static bool isExcludedType(int32_t typeId);
    static void excludeType(int32_t typeId);

    // Counters of distinct edited parameters: of the macro unit, of other units.
    static void countEditedMacroParameter();
    static void countEditedUnitParameter();
    static uint32_t editedMacroParameters();
    static uint32_t editedUnitParameters();

    // One inserted unit and one use of its type name.
    static void countComponentInsertion(const std::string& typeName);
    static uint32_t insertedComponents();
    static uint32_t typeNameUses(const std::string& typeName);

    static void setLoopStationInUse(bool inUse);
    static bool loopStationInUse();

    // Forgets every figure (a new run of the figures, and tests).
    static void reset();
};

} // namespace OVN::VLTR::APP

#pragma once
// One host-slot assignment of a rack parameter, as the host-automation database keeps it per
// unit: what the host is told about the slot and which parameter of the unit answers it.
// A plain record owned by the database; editor thread (the host's main thread reads it under
// the database's try-locked map mutex).

#include "engine/control/ParameterDescription.h"
#include "engine/parameters/ParameterBase.h"

#include <cstdint>
#include <string>

namespace OVN::VLTR::DB {

struct AutomatableParameter {
    // The unit's registered type name ("" when the registry does not know it).
    std::string typeName;
    std::string name;
    // The parameter's short id: the key that finds the parameter again after reading.
    std::string parameterId;
    // May be 512 (beyond the host slots) for the input and output unit.
    int32_t slot = -1;
    OVN::VLTR::COMP::ParameterBase::DisplayFormatter valueToText = nullptr;
    ParameterDescription description;
    uint32_t key = 0;
};

} // namespace OVN::VLTR::DB

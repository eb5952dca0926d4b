#pragma once
// The display text of a core parameter's normalised value. Called on the user-interface
// thread (display formatters of the rack units); reads only constant core data.

#include <cstdint>
#include <string>

namespace ovn::sonbrix::dsp {

class ParameterStringProvider {
public:
    virtual ~ParameterStringProvider() = default;

    // Default for every index: the value as a percentage with one decimal ("50.0 %").
    virtual std::string formatValue(int32_t index, float value) const;
};

} // namespace ovn::sonbrix::dsp

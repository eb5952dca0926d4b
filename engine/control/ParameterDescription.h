#pragma once
// The description of one parameter that the host receives for its automation slot, filled by
// the parameter's audio binding. A plain record; user-interface thread.

#include <cstdint>
#include <string>

namespace OVN::VLTR::DB {

struct ParameterDescription {
    // Values of kind.
    static constexpr int32_t kContinuous = 0;
    static constexpr int32_t kSwitch = 2;

    std::string name;
    std::string label;
    int32_t kind = kContinuous;
    bool automatable = false;
    // The host's bypass parameter of the plug-in.
    bool bypass = false;
    bool valid = false;
    bool meta = false;
    float minimum = 0.0f;
    float maximum = 1.0f;
    // Normalised.
    float defaultValue = 0.0f;
    // 0 continuous, 1 for switches, else the parameter's steps.
    int32_t stepCount = 0;
};

} // namespace OVN::VLTR::DB

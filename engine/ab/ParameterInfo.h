#pragma once
// What an instrument reports about one host parameter: name, unit, range and default, plus
// descriptor values that belong to the instrument. Filled on the main thread.

#include <cstdint>
#include <string>

namespace OVN::AB {

struct ParameterInfo {
    // The caller's limit for the name; 0 asks for no name.
    int32_t requestedNameLength = 0;
    std::string name;
    std::string unit;

    // The descriptor, which an instrument may copy as a whole. The values without a stated
    // role are the instrument's own; the base leaves them as the record was created.
    struct Descriptor {
        uint32_t valueKind = 0;
        bool automatable = true;
        uint32_t flags = 0;
        float minimum = 0.0f;
        float maximum = 0.0f;
        float defaultValue = 0.0f;
        uint64_t extra = 0;
        uint32_t extraFlags = 0;
        int32_t extraIndex = -1;
    } descriptor;
};

} // namespace OVN::AB

#pragma once
// What an instrument reports about one of its audio buses. Filled on the main thread.

#include <cstdint>
#include <string>

namespace OVN::AB {

struct BusInfo {
    // The caller's record version: 10 and later take the product name before the bus name,
    // 4 to 9 the plain name, below 4 no name.
    int32_t recordVersion = 10;
    // The caller's limit for the name; 0 or less asks for no name.
    int32_t requestedNameLength = 0;
    std::string name;
    uint32_t layoutCode = 0;

    bool operator==(const BusInfo&) const = default;
};

} // namespace OVN::AB

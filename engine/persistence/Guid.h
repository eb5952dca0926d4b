#pragma once
// The 16-byte identifier of units and snapshots in the layout the rack stores it in: a 32-bit
// number, two 16-bit numbers and eight bytes. A plain value, usable on any thread.

#include <cstdint>

namespace OVN::VLTR {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    friend bool operator==(const Guid&, const Guid&) = default;
};

} // namespace OVN::VLTR

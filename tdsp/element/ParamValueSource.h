#pragma once
// Where a parameter change came from: an origin code (0 for changes the dispatcher makes itself;
// origin 1 keeps the host's change notification quiet) and the side on which the change began.
// Passed by value with every parameter set, on either side.

#include "tdsp/element/ElementThreadID.h"

#include <cstdint>

namespace DSP {

struct ParamValueSource {
    // Origin code whose changes the host is not told about.
    static constexpr std::uint32_t kQuietOrigin = 1;

    std::uint32_t origin = 0;
    ElementThreadID thread = ElementThreadID::Audio;

    bool operator==(const ParamValueSource&) const = default;
};

} // namespace DSP

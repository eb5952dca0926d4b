#pragma once
// false/true <-> 0.0/1.0; back from the normalised form by rounding to the nearest integer
// (halves to even, as parameters convert floats), non-zero being true. Stateless; any thread.

#include <cmath>

namespace OVN::VLTR::COMP {

class BoolValueConverter {
public:
    using Value = bool;
    float toNormalized(bool value) const { return value ? 1.0f : 0.0f; }
    bool fromNormalized(float normalized) const { return std::nearbyint(normalized) != 0.0f; }
};

} // namespace OVN::VLTR::COMP

#pragma once
// Normalised value = value: the converter of most float parameters. Stateless; any thread.

namespace OVN::VLTR::COMP {

class IdentityValueConverter {
public:
    using Value = float;
    float toNormalized(float value) const { return value; }
    float fromNormalized(float normalized) const { return normalized; }
};

} // namespace OVN::VLTR::COMP

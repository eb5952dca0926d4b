#pragma once
// One automation parameter entry: two texts and three numbers, carried through unchanged.
// A plain value; one thread at a time.

#include <cfloat>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class AutomationParameter {
public:
    // u32 1, the two texts, the three numbers.
    void write(GP::Stream& stream) const;
    // False (nothing replaced) for an entry version other than 1.
    bool read(GP::Stream& stream);

    friend bool operator==(const AutomationParameter&, const AutomationParameter&) = default;

    std::string firstText;
    std::string secondText;
    // The starting values of an entry made for reading.
    float firstNumber = FLT_MIN;
    float secondNumber = FLT_MAX;
    float thirdNumber = FLT_MIN;
};

} // namespace OVN::SOUND

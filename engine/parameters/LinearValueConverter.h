#pragma once
// Maps the range [minimum, maximum] of a float or int value linearly onto [0, 1]; an int
// value coming back from the normalised form is rounded to the nearest integer (halves away
// from zero). Immutable after construction; any thread.

#include <cmath>
#include <type_traits>

namespace OVN::VLTR::COMP {

template <class T>
class LinearValueConverter {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>);

public:
    using Value = T;

    LinearValueConverter(T minimum, T maximum) : m_minimum(minimum), m_maximum(maximum) {}

    float toNormalized(T value) const
    {
        const float span = static_cast<float>(m_maximum) - static_cast<float>(m_minimum);
        // An empty range has one value; it sits at 0.
        if (span == 0.0f)
            return 0.0f;
        return (static_cast<float>(value) - static_cast<float>(m_minimum)) / span;
    }
    T fromNormalized(float normalized) const
    {
        const float mapped = static_cast<float>(m_minimum)
                             + (static_cast<float>(m_maximum) - static_cast<float>(m_minimum)) * normalized;
        if constexpr (std::is_same_v<T, int>)
            return static_cast<int>(std::lround(mapped));
        else
            return mapped;
    }

    T minimum() const { return m_minimum; }
    T maximum() const { return m_maximum; }

private:
    T m_minimum;
    T m_maximum;
};

} // namespace OVN::VLTR::COMP

#pragma once
// A closed range of values, minimum first. A range whose minimum exceeds its maximum is empty;
// the default range {1, 0} stands for no range at all. A plain value type, used on any thread.

#include <type_traits>

template <typename T>
class value_range {
public:
    constexpr value_range() : minimum(static_cast<T>(1)), maximum(static_cast<T>(0)) {}
    constexpr value_range(T min, T max) : minimum(min), maximum(max) {}
    // Bound by bound from a double range.
    template <typename U>
        requires(std::is_same_v<T, float> && std::is_same_v<U, double>)
    constexpr explicit value_range(const value_range<U>& other)
        : minimum(static_cast<float>(other.minimum))
        , maximum(static_cast<float>(other.maximum))
    {
    }

    constexpr bool nonEmpty() const { return maximum >= minimum; }
    constexpr T width() const { return nonEmpty() ? static_cast<T>(maximum - minimum) : static_cast<T>(0); }

    // Grows to include a non-empty other range; an empty range becomes the other one.
    constexpr value_range& unite(const value_range& other)
    {
        if (!nonEmpty()) {
            *this = other;
        } else if (other.nonEmpty()) {
            if (other.minimum < minimum)
                minimum = other.minimum;
            if (other.maximum > maximum)
                maximum = other.maximum;
        }
        return *this;
    }

    // Whether the other range lies inside this one; an empty range lies inside every range.
    constexpr bool contains(const value_range& other) const
    {
        if (!other.nonEmpty())
            return true;
        return nonEmpty() && minimum <= other.minimum && other.maximum <= maximum;
    }

    // All empty ranges are equal, whatever their bounds.
    constexpr bool operator==(const value_range& other) const
    {
        if (!nonEmpty() || !other.nonEmpty())
            return nonEmpty() == other.nonEmpty();
        return minimum == other.minimum && maximum == other.maximum;
    }

    T minimum;
    T maximum;
};

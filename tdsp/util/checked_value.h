#pragma once
// A value followed by a flag telling whether it is set; an unset one stands for no value.
// A plain value type; each instance is used by one thread at a time.

#include <utility>

template <typename T>
class checked_value {
public:
    checked_value() = default;
    checked_value(T v) : value(std::move(v)), set(true) {}

    bool has_value() const { return set; }
    explicit operator bool() const { return set; }
    const T& operator*() const { return value; }
    T& operator*() { return value; }
    void reset() { set = false; }

    T value{};
    bool set = false;
};

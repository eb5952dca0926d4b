#pragma once
// A tagged parameter value: 0 float, 1 bool, 2 unsigned 32-bit. Typed access
// (boost::get<T>(&value)) yields the payload only for its own alternative; nothing converts.

#include <boost/variant.hpp>

namespace DSP {

using ParamValue = boost::variant<float, bool, unsigned int>;

} // namespace DSP

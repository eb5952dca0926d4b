#pragma once
// Any one parameter handle (0 float, 1 bool, 2 enumerated), and the element parameter map that
// publishes an element's handles by parameter ID. IDs are compared exactly, ordered by bytes and
// then by length. The map is filled on the control side while the element is constructed.

#include "tdsp/element/ElementParam.h"
#include "tdsp/element/ElementParamEnum.h"
#include "tdsp/util/String.h"

#include <boost/variant.hpp>

#include <map>

namespace DSP {

// which() gives the kind; boost::get<Handle>(&param) the handle, or null for another kind.
using AnyElementParam = boost::variant<ElementParam<float>, ElementParam<bool>, ElementParamEnum>;

using ElementParamMap = std::map<String, AnyElementParam>;

// Kinds of AnyElementParam, in the order of its alternatives.
enum ElementParamKind : int { kFloatParam = 0, kBoolParam = 1, kEnumParam = 2 };

} // namespace DSP

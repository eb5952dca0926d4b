#pragma once
// The typed views the object interface takes of one element parameter: its interface type code,
// default and range per type, typed setters and enumerated value texts. Each answers for the
// alternative it serves and is absent (or fails) for the other two; a handle without an
// implementation answers the empty range (1, 0) and the type's zero default, and setting it does
// nothing. Control side.

#include "tdsp/element/AnyElementParam.h"
#include "tdsp/util/String.h"

#include <cstdint>
#include <optional>

namespace DSP::AnyElementParamVisitors {

// 0 bool, 1 float, 2 enumerated (the object interface's codes, not the variant's order).
std::uint32_t interfaceTypeCode(const AnyElementParam& param);

std::optional<bool> getBoolDefault(const AnyElementParam& param);
std::optional<float> getFloatDefault(const AnyElementParam& param);
std::optional<float> getFloatMin(const AnyElementParam& param);
std::optional<float> getFloatMax(const AnyElementParam& param);
std::optional<unsigned int> getEnumDefault(const AnyElementParam& param);
std::optional<unsigned int> getEnumMin(const AnyElementParam& param);
std::optional<unsigned int> getEnumMax(const AnyElementParam& param);

// True when the parameter has the setter's type; the value is then handed on, unclamped by the
// caller, with source 0.
bool setFloat(const AnyElementParam& param, float value);
bool setBool(const AnyElementParam& param, bool value);
bool setEnum(const AnyElementParam& param, unsigned int value);

std::optional<String> getEnumValueText(const AnyElementParam& param, unsigned int value);

} // namespace DSP::AnyElementParamVisitors

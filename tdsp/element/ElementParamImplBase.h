#pragma once
// What a parameter handle reaches: the implementation of one element parameter, made by the
// element's dispatcher. Value operations run on the side named by their ElementThreadID; the
// rest on the control side.

#include "tdsp/element/ElementParamInfo.h"
#include "tdsp/element/ElementThreadID.h"
#include "tdsp/element/ParamValueSource.h"
#include "tdsp/util/String.h"
#include "tdsp/util/value_range.h"

#include <cstdint>

namespace DSP {

class ElementDispatcher;

template <typename T>
class ElementParamImplBase {
public:
    virtual ~ElementParamImplBase() = default;
    virtual T GetValue(ElementThreadID side) const = 0;
    virtual void SetValue(ElementThreadID side, const T& value, ParamValueSource source) = 0;
    virtual value_range<T> GetRange() const = 0;
    virtual T GetDefaultValue() const = 0;
    virtual const ElementParamInfo& GetInfo() const = 0;
    // Passed on to the element host with the owning element and the parameter ID.
    virtual void NoticeA(std::int32_t argument) = 0;
    virtual void NoticeB(std::int32_t argument) = 0;
    virtual ElementDispatcher* GetOwner() const = 0;
    virtual String GetID() const = 0;
};

} // namespace DSP

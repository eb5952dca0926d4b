#pragma once
// The implementation of an enumerated element parameter: an unsigned parameter whose values have
// texts. Called on the control side.

#include "tdsp/element/ElementParamImplBase.h"

namespace DSP {

class ElementParamEnumImplBase : public ElementParamImplBase<unsigned int> {
public:
    // The text of an enumerated value; empty for a value without one.
    virtual String GetValueText(unsigned int value) const = 0;
};

} // namespace DSP

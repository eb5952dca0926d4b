#pragma once
// A handle to an enumerated element parameter: the unsigned handle plus a second reference, to
// the same implementation viewed as enumerated (one ownership count), for the value texts.
// Copied and released on any thread.

#include "tdsp/element/ElementParam.h"
#include "tdsp/element/ElementParamEnumImplBase.h"

namespace DSP {

class ElementParamEnum : public ElementParam<unsigned int> {
public:
    ElementParamEnum() = default;
    explicit ElementParamEnum(const std::shared_ptr<ElementParamEnumImplBase>& impl)
        : ElementParam<unsigned int>(std::static_pointer_cast<ElementParamImplBase<unsigned int>>(impl))
        , m_enumImpl(impl)
    {
    }
    ElementParamEnum(const ElementParamEnum&) = default;
    ElementParamEnum& operator=(const ElementParamEnum&) = default;
    // Members go before the base: the enumerated reference is released first.
    ~ElementParamEnum() override = default;

    String GetValueText(unsigned int value) const { return m_enumImpl ? m_enumImpl->GetValueText(value) : String(); }
    ElementParamEnumImplBase* GetEnumImpl() { return m_enumImpl.get(); }
    const ElementParamEnumImplBase* GetEnumImpl() const { return m_enumImpl.get(); }

private:
    std::shared_ptr<ElementParamEnumImplBase> m_enumImpl;
};

} // namespace DSP

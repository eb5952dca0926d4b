#pragma once
// A handle to one element parameter: a shared reference to the parameter's implementation, cheap
// to copy, every copy reaching the same implementation. An empty handle answers fixed fallbacks.
// Copied and released on any thread; values are read and written on the side named by the call.

#include "tdsp/element/ElementParamImplBase.h"

#include <memory>
#include <type_traits>

namespace DSP {

template <typename T>
class ElementParam {
public:
    using Impl = ElementParamImplBase<T>;

    ElementParam() = default;
    explicit ElementParam(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    ElementParam(const ElementParam&) = default;
    // shared_ptr takes the new share before letting go of the old one: self-assignment is safe.
    ElementParam& operator=(const ElementParam&) = default;
    virtual ~ElementParam() = default;

    T GetValue(ElementThreadID side) const { return m_impl ? m_impl->GetValue(side) : T{}; }
    void SetValue(ElementThreadID side, const T& value, ParamValueSource source) const
    {
        if (m_impl)
            m_impl->SetValue(side, value, source);
    }
    value_range<T> GetRange() const
        requires(!std::is_same_v<T, bool>)
    {
        return m_impl ? m_impl->GetRange() : value_range<T>{};
    }
    T GetDefaultValue() const { return m_impl ? m_impl->GetDefaultValue() : T{}; }
    const ElementParamInfo& GetInfo() const
    {
        if (m_impl)
            return m_impl->GetInfo();
        // One record per handle type, shared by every empty handle of that type.
        static const ElementParamInfo fallback;
        return fallback;
    }
    Impl* GetImpl() { return m_impl.get(); }
    const Impl* GetImpl() const { return m_impl.get(); }
    bool IsEmpty() const { return !m_impl; }

protected:
    std::shared_ptr<Impl> m_impl;
};

} // namespace DSP

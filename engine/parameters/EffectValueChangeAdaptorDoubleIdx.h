#pragma once
// Value adaptor over an indexed setter and getter of the DSP class D: like
// EffectValueChangeAdaptorIdx, but get reads the effect's getter unless the last written value
// is asked for (or there is no effect). The getter must read its field atomically.

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

template <class D, class Converter>
class EffectValueChangeAdaptorDoubleIdx : public ValueAdaptor<typename Converter::Value> {
public:
    using T = typename Converter::Value;
    using Setter = void (D::*)(int, T);
    using Getter = T (D::*)(int) const;

    EffectValueChangeAdaptorDoubleIdx(Setter setter, Getter getter, int index, Converter converter = Converter(),
                                      T initial = T())
        : m_converter(converter), m_setter(setter), m_getter(getter), m_index(index), m_cached(initial)
    {
    }

    float toNormalized(T value) const override { return m_converter.toNormalized(value); }
    T fromNormalized(float normalized) const override { return m_converter.fromNormalized(normalized); }
    void set(void* effect, T value, bool apply) override
    {
        m_cached.store(value, std::memory_order_relaxed);
        if (apply && effect != nullptr)
            (static_cast<D*>(effect)->*m_setter)(m_index, value);
    }
    T get(void* effect, bool useLastWritten) override
    {
        if (useLastWritten || effect == nullptr)
            return m_cached.load(std::memory_order_relaxed);
        return (static_cast<const D*>(effect)->*m_getter)(m_index);
    }

private:
    Converter m_converter;
    Setter m_setter;
    Getter m_getter;
    int m_index;
    std::atomic<T> m_cached;
};

} // namespace OVN::VLTR::COMP

#pragma once
// Value adaptor over an indexed setter member of the DSP class D (setter(index, value)), for
// parameters that address one channel of a multi-channel unit: set caches the value and, with
// apply, calls the setter with the adaptor's index; get answers the cached value. set and get
// run on the user-interface and audio threads alike: the cache is a relaxed atomic.

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

template <class D, class Converter>
class EffectValueChangeAdaptorIdx : public ValueAdaptor<typename Converter::Value> {
public:
    using T = typename Converter::Value;
    using Setter = void (D::*)(int, T);

    EffectValueChangeAdaptorIdx(Setter setter, int index, Converter converter = Converter(), T initial = T())
        : m_converter(converter), m_setter(setter), m_index(index), m_cached(initial)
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
    T get(void* /*effect*/, bool /*useLastWritten*/) override { return m_cached.load(std::memory_order_relaxed); }
    int index() const { return m_index; }

private:
    Converter m_converter;
    Setter m_setter;
    int m_index;
    std::atomic<T> m_cached;
};

} // namespace OVN::VLTR::COMP

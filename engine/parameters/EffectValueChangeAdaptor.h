#pragma once
// Value adaptor over a setter member of the DSP class D: set caches the value and, with
// apply, calls the setter; get answers the cached value (the adaptor has no getter). The
// Converter (IdentityValueConverter, LinearValueConverter, BoolValueConverter) maps the
// value to and from its normalised form. set and get run on the user-interface and audio
// threads alike: the cache is a relaxed atomic.

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

template <class D, class Converter>
class EffectValueChangeAdaptor : public ValueAdaptor<typename Converter::Value> {
public:
    using T = typename Converter::Value;
    using Setter = void (D::*)(T);

    EffectValueChangeAdaptor(Setter setter, Converter converter = Converter(), T initial = T())
        : m_converter(converter), m_setter(setter), m_cached(initial)
    {
    }

    float toNormalized(T value) const override { return m_converter.toNormalized(value); }
    T fromNormalized(float normalized) const override { return m_converter.fromNormalized(normalized); }

    void set(void* effect, T value, bool apply) override
    {
        m_cached.store(value, std::memory_order_relaxed);
        if (apply && effect != nullptr)
            (static_cast<D*>(effect)->*m_setter)(value);
    }
    T get(void* /*effect*/, bool /*useLastWritten*/) override { return m_cached.load(std::memory_order_relaxed); }

    const Converter& converter() const { return m_converter; }

private:
    Converter m_converter;
    Setter m_setter;
    std::atomic<T> m_cached;
};

} // namespace OVN::VLTR::COMP

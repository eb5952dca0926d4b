#pragma once
// Value adaptor over a getter member of the DSP class D only: set does nothing (the value is
// the effect's to change: meters, learned values), get reads the effect. Threads: see
// EffectValueChangeAdaptor.

#include "engine/parameters/ValueAdaptor.h"

namespace OVN::VLTR::COMP {

template <class D, class Converter>
class EffectGetValueAdaptor : public ValueAdaptor<typename Converter::Value> {
public:
    using T = typename Converter::Value;
    using Getter = T (D::*)() const;

    explicit EffectGetValueAdaptor(Getter getter, Converter converter = Converter())
        : m_converter(converter), m_getter(getter)
    {
    }

    float toNormalized(T value) const override { return m_converter.toNormalized(value); }
    T fromNormalized(float normalized) const override { return m_converter.fromNormalized(normalized); }

    void set(void* /*effect*/, T /*value*/, bool /*apply*/) override {}
    T get(void* effect, bool /*useLastWritten*/) override
    {
        if (effect == nullptr)
            return T();
        return (static_cast<const D*>(effect)->*m_getter)();
    }

private:
    Converter m_converter;
    Getter m_getter;
};

} // namespace OVN::VLTR::COMP

#pragma once
// Value adaptor over a setter and a getter member of the DSP class D: like
// EffectValueChangeAdaptor, and get reads the effect's current value unless the last written
// one is asked for. The effect's getter must read its field atomically (the audio thread
// may write it meanwhile). Threads: see EffectValueChangeAdaptor.

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

template <class D, class Converter>
class EffectValueChangeAdaptorDouble : public ValueAdaptor<typename Converter::Value> {
public:
    using T = typename Converter::Value;
    using Setter = void (D::*)(T);
    using Getter = T (D::*)() const;

    EffectValueChangeAdaptorDouble(Setter setter, Getter getter, Converter converter = Converter(), T initial = T())
        : m_converter(converter), m_setter(setter), m_getter(getter), m_cached(initial)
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
    T get(void* effect, bool useLastWritten) override
    {
        if (useLastWritten || effect == nullptr)
            return m_cached.load(std::memory_order_relaxed);
        return (static_cast<const D*>(effect)->*m_getter)();
    }

    const Converter& converter() const { return m_converter; }

private:
    Converter m_converter;
    Setter m_setter;
    Getter m_getter;
    std::atomic<T> m_cached;
};

} // namespace OVN::VLTR::COMP

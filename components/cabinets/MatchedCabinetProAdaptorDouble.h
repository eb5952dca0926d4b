#pragma once
// Value adaptor of the matched cabinet pro's "Cabinet" and "Cab A/B": the value lives in the
// audio binding (which loads the response files when it changes), reached through the owner
// unit given when the parameters are registered. Without an owner (or before the owner has
// its binding) the adaptor keeps and returns only its own last value. Runs on the thread that
// applies the parameter (the user-interface thread: neither is automated or modulated).

#include "engine/parameters/ValueAdaptor.h"

#include <atomic>

namespace OVN::VLTR::COMP {

class Component;
class MatchedCabinetProAU;

template <class T, class Converter>
class MatchedCabinetProAdaptorDouble : public ValueAdaptor<T> {
public:
    using Setter = void (MatchedCabinetProAU::*)(T);
    using Getter = T (MatchedCabinetProAU::*)() const;

    MatchedCabinetProAdaptorDouble(Setter setter, Getter getter, Converter converter, T initial = T())
        : m_converter(converter), m_setter(setter), m_getter(getter), m_cached(initial)
    {
    }

    void setOwner(Component* owner) { m_owner = owner; }
    Component* owner() const { return m_owner; }

    float toNormalized(T value) const override { return m_converter.toNormalized(value); }
    T fromNormalized(float normalized) const override { return m_converter.fromNormalized(normalized); }
    void set(void* effect, T value, bool apply) override;
    T get(void* effect, bool useLastWritten) override;

private:
    MatchedCabinetProAU* binding() const;

    Converter m_converter;
    Setter m_setter;
    Getter m_getter;
    Component* m_owner = nullptr;
    std::atomic<T> m_cached;
};

} // namespace OVN::VLTR::COMP

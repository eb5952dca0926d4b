#include "components/cabinets/MatchedCabinetProAdaptorDouble.h"

#include "components/cabinets/MatchedCabinetProAU.h"
#include "engine/comp/Component.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"

namespace OVN::VLTR::COMP {

template <class T, class Converter>
MatchedCabinetProAU* MatchedCabinetProAdaptorDouble<T, Converter>::binding() const
{
    return m_owner != nullptr ? dynamic_cast<MatchedCabinetProAU*>(m_owner->audio()) : nullptr;
}

template <class T, class Converter>
void MatchedCabinetProAdaptorDouble<T, Converter>::set(void* /*effect*/, T value, bool apply)
{
    m_cached.store(value, std::memory_order_relaxed);
    if (!apply)
        return;
    if (MatchedCabinetProAU* target = binding())
        (target->*m_setter)(value);
}

template <class T, class Converter>
T MatchedCabinetProAdaptorDouble<T, Converter>::get(void* /*effect*/, bool useLastWritten)
{
    MatchedCabinetProAU* target = useLastWritten ? nullptr : binding();
    return target != nullptr ? (target->*m_getter)() : m_cached.load(std::memory_order_relaxed);
}

template class MatchedCabinetProAdaptorDouble<int, LinearValueConverter<int>>;
template class MatchedCabinetProAdaptorDouble<bool, BoolValueConverter>;

} // namespace OVN::VLTR::COMP

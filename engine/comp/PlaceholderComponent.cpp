#include "engine/comp/PlaceholderComponent.h"

#include "engine/database/Rack.h"

#include <algorithm>
#include <iterator>

namespace OVN::VLTR::COMP {

bool PlaceholderComponent::isFix() const
{
    const auto& fixed = OVN::VLTR::DB::Rack::kFixedUnitOrder;
    return std::find(std::begin(fixed), std::end(fixed), m_typeId) != std::end(fixed);
}

} // namespace OVN::VLTR::COMP

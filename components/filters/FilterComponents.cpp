#include "components/filters/FilterComponents.h"

#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerFilterComponents() {}

} // namespace OVN::VLTR::COMP

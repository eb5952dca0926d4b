#pragma once
// What a rack unit needs of its user-interface controller, which the unit creates (createUI)
// and owns: being told the unit's view mode. The user-interface layer implements it.
// User-interface thread.

#include <cstdint>

namespace OVN::VLTR::COMP {

class ComponentUI {
public:
    virtual ~ComponentUI() = default;

    // 0 small, 1 mid, 2 big.
    virtual void setViewMode(int32_t mode) = 0;
};

} // namespace OVN::VLTR::COMP

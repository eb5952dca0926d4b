#pragma once
// The controller objects of one element, as the control layer builds them over the element's
// parameters. Owned by the element's registry, which deletes it through this interface. Used on
// the control side.

namespace Controller {

class ControllerSet {
public:
    virtual ~ControllerSet() = default;
};

} // namespace Controller

#pragma once
// The controller set of an element built on the dispatcher: serves that dispatcher's parameters
// and starts with no controllers. Created and used on the control side; its constructor must not
// ask the element for its controller set.

#include "tdsp/controller/ControllerSet.h"

namespace DSP {
class ElementDispatcher;
}

namespace Controller {

class ElementDispatcherControllerSet : public ControllerSet {
public:
    explicit ElementDispatcherControllerSet(DSP::ElementDispatcher* dispatcher) : m_dispatcher(dispatcher) {}

    DSP::ElementDispatcher* GetDispatcher() const { return m_dispatcher; }

private:
    DSP::ElementDispatcher* m_dispatcher;
};

} // namespace Controller

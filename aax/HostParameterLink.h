#pragma once
// What the plug-in engine needs of its instance's parameters object: the AAX parameter of a
// host slot (list index slot + 1, index 0 being the master bypass), the engine-side value
// paths of those parameters, their highlight colours and the host controller. Called on the
// thread the instrument reports on (audio thread for automation and MIDI learn, user-interface
// thread for editor changes).

#include <cstdint>

class AAX_IController;
class AAX_IParameter;

namespace OVN::AB {

class HostParameterLink {
public:
    virtual ~HostParameterLink() = default;

    // Null when the slot has no parameter.
    virtual AAX_IParameter* slotParameter(uint32_t slot) = 0;
    // The value changed inside the instrument: tell the host (touch, set request, release).
    virtual void reportSlotValue(uint32_t slot, float value) = 0;
    // The value took effect inside the instrument: update the parameter without echo.
    virtual void updateSlotFromEngine(uint32_t slot, float value) = 0;
    // The highlight colour the host set on the slot's parameter, 0 when none.
    virtual uint32_t slotHighlightColour(uint32_t slot) = 0;
    // Null when the host gave none.
    virtual AAX_IController* hostController() = 0;
};

} // namespace OVN::AB

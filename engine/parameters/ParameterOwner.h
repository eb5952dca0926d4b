#pragma once
// What a rack parameter needs of the unit that owns it: the unit (OVN::VLTR::COMP::Component)
// implements this. Called on whichever thread changes the parameter (user interface or
// audio), except the statistics queries (user-interface thread).

#include <cstdint>

namespace OVN::VLTR::COMP {

class ParameterBase;

class ParameterOwner {
public:
    virtual ~ParameterOwner() = default;

    // Every assignment of a parameter's value ends here (passed on to the audio binding).
    virtual void onParameterChanged(ParameterBase* parameter) = 0;
    // True while the unit belongs to a running process list.
    virtual bool isInChain() const = 0;
    // The DSP effect of the unit's audio binding, the object the value adaptors write into;
    // null without binding.
    virtual void* parameterEffect() = 0;
    // The unit's numeric type id.
    virtual int32_t typeId() const = 0;
    // Usage statistics of edits: whether the unit belongs to a document rack, and whether it
    // is that rack's macros unit.
    virtual bool isInDocumentRack() const = 0;
    virtual bool isRackMacrosUnit() const = 0;
};

} // namespace OVN::VLTR::COMP

#pragma once
// Where the control side posts commands for an element's audio side. Called on the control side.

namespace DSP {

class DSPCommand;

class DSPCommandMailbox {
public:
    virtual ~DSPCommandMailbox() = default;
    // Takes ownership of the command.
    virtual void PostCommand(DSPCommand* command) = 0;
};

} // namespace DSP

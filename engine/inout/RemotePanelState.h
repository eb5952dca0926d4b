#pragma once
// What the audio input unit reads and writes of the rack's remote panel unit (the foot
// controller that may send its data on one of the audio inputs): whether the controller is
// active, on which input it sits and what it detected. The remote panel's audio binding
// implements it. User-interface thread and the thread that applies parameter changes.

namespace OVN::VLTR::COMP {

class RemotePanelState {
public:
    virtual ~RemotePanelState() = default;

    virtual bool controllerActive() const = 0;
    virtual bool channelUnconfirmed() const = 0;
    virtual void setChannelUnconfirmed(bool on) = 0;
    virtual bool controllerOnLeftInput() const = 0;
    virtual void setControllerOnLeftInput(bool on) = 0;
    virtual bool getDetectLeft() const = 0;
    virtual bool getDetectRight() const = 0;
};

} // namespace OVN::VLTR::COMP

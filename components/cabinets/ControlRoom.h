#pragma once
// The control-room cabinet unit: up to eight microphones on a chosen cabinet set, mixed into
// one impulse response. Makes its audio binding; the stereo switch is the binding's "st".
// User-interface thread.

#include "engine/comp/Component.h"
#include "platform/xml/Node.h"

#include <string>

namespace OVN::VLTR::COMP {

class ControlRoom : public Component {
public:
    static constexpr int32_t kTypeId = 100000;
    static constexpr const char* kDisplayName = "Control Room";
    static constexpr const char* kStereoParameterId = "st";
    static constexpr int32_t kBigView = 2;

    ControlRoom();

    int32_t typeId() const override { return kTypeId; }
    bool hasOnOffSwitch() const override { return true; }
    bool isStereoSwitchable() const override { return true; }
    std::string stereoParameterId() const override { return kStereoParameterId; }
    ComponentAudioBase* createAudio() override;

    // The set id of a stored control room: the first element (depth first, within the
    // component's element) whose "name" is "Setup", its "value" as an unsigned integer (0 when
    // it is no number); -1 when there is none.
    static int64_t readSetup(OVN::XML::Node component);
};

} // namespace OVN::VLTR::COMP

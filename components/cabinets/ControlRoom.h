#pragma once
// The control-room cabinet unit: up to eight microphones on a chosen cabinet set, mixed into
// one impulse response. Makes its audio binding; the stereo switch is the binding's "st".
// User-interface thread.

#include "engine/comp/Component.h"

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
};

} // namespace OVN::VLTR::COMP

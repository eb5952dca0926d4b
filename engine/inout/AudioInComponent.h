#pragma once
// The audio input unit: the fixed, invisible first unit of every rack's signal flow. No unit
// may be inserted before it; it has no panel and no parameters of its own. User-interface
// thread, like every unit.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class AudioInComponent : public Component {
public:
    static constexpr int32_t kTypeId = 2000;

    AudioInComponent();

    bool isFix() const override { return true; }
    bool acceptsInsertedComponentsBefore(const Component* /*unit*/) const override { return false; }
    bool acceptsInsertedComponentsAfter(const Component* /*unit*/) const override { return true; }
    bool isVisible() const override { return false; }
    int32_t typeId() const override { return kTypeId; }
    bool hasOnOffSwitch() const override { return false; }
    ComponentAudioBase* createAudio() override;
    ComponentUI* createUI() override { return nullptr; }
    int32_t smallViewFlag() const override { return 1; }
    int32_t midViewFlag() const override { return 1; }
    int32_t bigViewFlag() const override { return 0; }
};

} // namespace OVN::VLTR::COMP

#pragma once
// The input/output unit: the fixed, invisible unit of every rack that carries the rack's
// input and output controls. It has no panel of its own and no on/off switch; the audio rack
// calls its stage directly instead of through the process lists. User-interface thread, like
// every unit.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class InOutProcessorComp : public Component {
public:
    static constexpr int32_t kTypeId = 100;

    bool isFix() const override { return true; }
    bool acceptsInsertedComponentsBefore(const Component* /*unit*/) const override { return false; }
    bool acceptsInsertedComponentsAfter(const Component* /*unit*/) const override { return true; }
    bool isVisible() const override { return false; }
    int32_t typeId() const override { return kTypeId; }
    bool hasOnOffSwitch() const override { return false; }
    ComponentAudioBase* createAudio() override;
    ComponentUI* createUI() override { return nullptr; }
};

} // namespace OVN::VLTR::COMP

#pragma once
// The graphic equaliser unit ("EQ Graphic"): makes its audio binding; it has small and mid
// views. User-interface thread.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class EQ_Graphic : public Component {
public:
    static constexpr int32_t kTypeId = 32000;
    static constexpr const char* kDisplayName = "EQ Graphic";

    int32_t typeId() const override { return kTypeId; }
    ComponentAudioBase* createAudio() override;
    bool hasSmallUI() const override { return true; }
    bool hasMidUI() const override { return true; }
    bool hasBigUI() const override { return false; }
};

} // namespace OVN::VLTR::COMP

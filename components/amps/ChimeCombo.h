#pragma once
// The chime combo amplifier unit ("AC Box"): makes its audio binding and sets up the matched
// cabinet that the rack inserts behind a new amplifier with the chime combo's cabinet and
// factory cabinet preset. User-interface thread.

#include "engine/comp/ComponentAmp.h"

namespace OVN::VLTR::COMP {

class ChimeCombo : public ComponentAmp {
public:
    static constexpr int32_t kTypeId = 38000;
    static constexpr int32_t kCabinetIndex = 0;
    static constexpr const char* kDisplayName = "AC Box";

    int32_t typeId() const override { return kTypeId; }
    // One companion: the index is not needed.
    void configureCompanion(int32_t index, Component* companion) override;
    ComponentAudioBase* createAudio() override;
};

} // namespace OVN::VLTR::COMP

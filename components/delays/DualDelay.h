#pragma once
// The dual delay rack unit ("Zeve Vadur"): a stereo delay with two independent, tempo-
// synchronisable delay lines. It holds no state of its own; it makes its audio binding.
// User-interface thread.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class DualDelay : public Component {
public:
    static constexpr int32_t kTypeId = 98000;

    int32_t typeId() const override { return kTypeId; }
    ComponentAudioBase* createAudio() override;
};

} // namespace OVN::VLTR::COMP

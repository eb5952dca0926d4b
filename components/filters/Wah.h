#pragma once
// The fully adjustable wah unit ("Wahwah", category "Filters"): makes its audio binding; it
// has no user-interface controller of its own here. User-interface thread.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class Wah : public Component {
public:
    static constexpr int32_t kTypeId = 21000;

    int32_t typeId() const override { return kTypeId; }
    ComponentAudioBase* createAudio() override;
    int32_t smallViewFlag() const override { return 1; }
    int32_t midViewFlag() const override { return 1; }
    int32_t bigViewFlag() const override { return 1; }
};

} // namespace OVN::VLTR::COMP

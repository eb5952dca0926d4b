#pragma once
// The stomp compressor unit ("Stomp Compressor"): makes its audio binding; it has small, mid
// and big views. User-interface thread.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class CompPedal : public Component {
public:
    static constexpr int32_t kTypeId = 48000;
    static constexpr const char* kDisplayName = "Stomp Compressor";

    int32_t typeId() const override { return kTypeId; }
    ComponentAudioBase* createAudio() override;
    bool hasSmallUI() const override { return true; }
    bool hasMidUI() const override { return true; }
    bool hasBigUI() const override { return true; }
};

} // namespace OVN::VLTR::COMP

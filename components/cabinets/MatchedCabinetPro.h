#pragma once
// The matched cabinet pro unit (type 156000): one of 26 recorded cabinets, each matching an
// amplifier model, in two variations, blended with the room around it. The rack puts one
// behind every amplifier inserted without a cabinet. Stereo-switchable through its "st"
// parameter; small and mid panels. User-interface thread, like every unit.

#include "engine/comp/Component.h"
#include "platform/xml/Node.h"

#include <cstdint>
#include <set>

namespace OVN::VLTR::COMP {

class MatchedCabinetPro : public Component {
public:
    static constexpr int32_t kTypeId = 156000;
    static constexpr const char* kDisplayName = "Matched Cabinet Pro";
    // What a stored unit without a "Cabinet" value reads as.
    static constexpr int32_t kStoredCabinetFallback = 9;

    int32_t typeId() const override { return kTypeId; }
    ComponentAudioBase* createAudio() override;
    bool isStereoSwitchable() const override { return true; }
    void setStereo(bool on) override;
    bool isStereo() const override;
    std::string stereoParameterId() const override { return "st"; }
    int32_t smallViewFlag() const override { return 1; }
    int32_t midViewFlag() const override { return 1; }
    int32_t bigViewFlag() const override { return 0; }

    // The cabinets the panel offers: every index of the cabinet table.
    static std::set<int32_t> offeredCabinets();
};

// The cabinet of a stored matched cabinet pro: the first element (depth-first from the unit's
// element) whose "name" is "Cabinet", its "value" as an integer (0 when not a number);
// kStoredCabinetFallback when there is none.
int32_t readCabinetValueInt(OVN::XML::Node component);

} // namespace OVN::VLTR::COMP

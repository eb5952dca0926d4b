#pragma once
// What an amplifier's audio binding offers the cabinets behind it: the speaker load of the
// cabinet that follows the amplifier reaches the amplifier's DSP through setCabinetResponse,
// and a change of the signal flow makes the amplifier forget it until a cabinet sets it again.
// Called on the thread of the cabinet operation or of the process-list rebuild; the DSP takes
// the new load over on the audio thread at its next block.

#include "dsp/amps/SpeakerLoadRecord.h"

#include <cstdint>

namespace OVN::VLTR::COMP {

class ComponentAudioBase;

class ComponentAudioAmpBase {
public:
    // The kind that means: no cabinet follows (the amplifier drives a flat load).
    static constexpr int32_t kNoCabinetKind = OVN::DSP::SpeakerLoadRecord::kFlatKind;

    virtual ~ComponentAudioAmpBase() = default;

    // kind kNoCabinetKind or no record: the flat load.
    virtual void setCabinetResponse(int32_t kind, const OVN::DSP::SpeakerLoadRecord* record) = 0;
    // The signal flow changed: forget the cabinet; a cabinet still behind the amplifier sets
    // its response again when it learns of the new flow.
    void signalFlowChanged() { setCabinetResponse(kNoCabinetKind, nullptr); }

    // The amplifier side of a unit's binding; null when the unit is no amplifier.
    static ComponentAudioAmpBase* of(ComponentAudioBase* binding);
};

} // namespace OVN::VLTR::COMP

#include "components/amps/ChimeCombo.h"

#include "components/amps/ChimeComboAU.h"

namespace OVN::VLTR::COMP {

void ChimeCombo::configureCompanion(int32_t /*index*/, Component* companion)
{
    applyCabinetPreset(companion, kCabinetIndex, kDisplayName);
}

ComponentAudioBase* ChimeCombo::createAudio()
{
    return new ChimeComboAU();
}

} // namespace OVN::VLTR::COMP

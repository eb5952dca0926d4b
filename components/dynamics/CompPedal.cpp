#include "components/dynamics/CompPedal.h"

#include "components/dynamics/CompPedalAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* CompPedal::createAudio() { return new CompPedalAU(); }

} // namespace OVN::VLTR::COMP

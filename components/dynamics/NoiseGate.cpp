#include "components/dynamics/NoiseGate.h"

#include "components/dynamics/NoiseGateAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* NoiseGate::createAudio() { return new NoiseGateAU(); }

} // namespace OVN::VLTR::COMP

#include "components/delays/DualDelay.h"

#include "components/delays/DualDelayAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* DualDelay::createAudio()
{
    // The binding's class alignment (64 bytes) is honoured by the aligned operator new.
    return new DualDelayAU();
}

} // namespace OVN::VLTR::COMP

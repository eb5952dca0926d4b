#include "engine/inout/InOutProcessorComp.h"

#include "engine/inout/InOutProcessorCompAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* InOutProcessorComp::createAudio()
{
    // new honours the binding's 64-byte alignment.
    return new InOutProcessorCompAU;
}

} // namespace OVN::VLTR::COMP

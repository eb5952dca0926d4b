#include "components/filters/Wah.h"

#include "components/filters/WahAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* Wah::createAudio()
{
    return new WahAU();
}

} // namespace OVN::VLTR::COMP

#include "components/drives/Zuduzara.h"

#include "components/drives/ZuduzaraAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* Zuduzara::createAudio()
{
    return new ZuduzaraAU();
}

} // namespace OVN::VLTR::COMP

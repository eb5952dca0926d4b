#include "components/cabinets/ControlRoom.h"

#include "components/cabinets/ControlRoomAU.h"

namespace OVN::VLTR::COMP {

ControlRoom::ControlRoom()
{
    setViewMode(kBigView);
}

ComponentAudioBase* ControlRoom::createAudio()
{
    return new ControlRoomAU();
}

} // namespace OVN::VLTR::COMP

#include "components/eq/EQ_Graphic.h"

#include "components/eq/EQ_GraphicAU.h"

namespace OVN::VLTR::COMP {

ComponentAudioBase* EQ_Graphic::createAudio() { return new EQ_GraphicAU(); }

} // namespace OVN::VLTR::COMP

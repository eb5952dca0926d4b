#include "components/amps/ComponentAudioAmpBase.h"

#include "engine/comp/ComponentAudioBase.h"

namespace OVN::VLTR::COMP {

ComponentAudioAmpBase* ComponentAudioAmpBase::of(ComponentAudioBase* binding)
{
    return dynamic_cast<ComponentAudioAmpBase*>(binding);
}

} // namespace OVN::VLTR::COMP

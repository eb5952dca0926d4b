#include "engine/inout/AudioInComponent.h"

#include "engine/inout/AudioInComponentAU.h"

namespace OVN::VLTR::COMP {

AudioInComponent::AudioInComponent()
{
    m_viewMode = kViewMid;
}

ComponentAudioBase* AudioInComponent::createAudio()
{
    return new AudioInComponentAU;
}

} // namespace OVN::VLTR::COMP

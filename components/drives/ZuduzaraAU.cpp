#include "components/drives/ZuduzaraAU.h"

#include "components/amps/AmpDisplayText.h"
#include "engine/parameters/Parameter.h"

namespace OVN::VLTR::COMP {

void ZuduzaraAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addStereoParameter();

    const auto knob = &AmpDisplayText::tenths;
    addFloatParameter(&m_volume, "Volume", "Vol", knob, true, false);
    addFloatParameter(&m_tone, "Tone", "Tn", knob, true, false);
    addFloatParameter(&m_drive, "Drive", "Dr", knob, true, false);
    // A meter: shown as a lamp, never stored and never given a host-automation slot.
    Parameter<float>* lamp = addFloatParameter(&m_lamp, "Lamp", "Lmp", &ComponentAudioBase::boolDisplayText, true, false);
    lamp->addFlags(ParameterBase::binary);
    lamp->clearFlags(ParameterBase::automatable | ParameterBase::auto_save);
    addFloatParameter(&m_bass, "Bass", "Bs", knob, true, false);
    addFloatParameter(&m_clean, "Clean", "Cl", knob, true, false);
    addFloatParameter(&m_bright, "Bright", "Br", knob, true, false);
}

} // namespace OVN::VLTR::COMP

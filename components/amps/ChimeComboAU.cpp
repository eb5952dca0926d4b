#include "components/amps/ChimeComboAU.h"

#include "components/amps/AmpDisplayText.h"
#include "components/amps/AmpXmlSearch.h"
#include "engine/tools/LookupHelpers.h"

namespace OVN::VLTR::COMP {

namespace {

constexpr const char* kVoicingId = "V5M";

// The first child element of parent with that name; null when there is none.
OVN::XML::Node childNamed(OVN::XML::Node parent, const char* name)
{
    OVN::XML::Node found;
    return OVN::GP::XML::findChildElement(name, parent, found) ? found : OVN::XML::Node{};
}

} // namespace

void ChimeComboAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addStereoParameter();

    using namespace AmpDisplayText;
    addFloatParameter(&m_normalVolume, "N Volume", "Vol", &tenths, true, false);
    addFloatParameter(&m_brilliantVolume, "B Volume", "Br", &tenths, true, false);
    addFloatParameter(&m_treble, "Treble", "Tb", &tenths, true, false);
    addFloatParameter(&m_bass, "Bass", "Bs", &tenths, true, false);
    addFloatParameter(&m_toneCut, "Tone Cut", "Tc", &tenths, true, false);
    addFloatParameter(&m_tremoloSpeed, "Speed", "TSp", &tremoloSpeed, true, false);
    addFloatParameter(&m_tremoloDepth, "Depth", "TDt", &tenths, true, false);
    addBoolParameter(&m_hz, "Power", "Hz", &mains, true, false)->addFlags(ParameterBase::binary);
    addFloatParameter(&m_variac, "VAC", "Vr", &variac, true, false);
    addFloatParameter(&m_sag, "Sag", "Sg", &tenths, true, false);
    addFloatParameter(&m_response, "Response", "Rsp", &tenths, true, false);
    addFloatParameter(&m_bias, "Bias", "Bia", &tenths, true, false);

    addBoolParameter(&m_vt5Mode, "VT5 Mode", kVoicingId, &ComponentAudioBase::boolDisplayText, true, false)
        ->addFlags(ParameterBase::binary);
    ParameterBase* voicing = findParameter(kVoicingId);
    voicing->clearFlags(ParameterBase::modulatable);
    voicing->setNumericKey(static_cast<int32_t>(kVoicingStamp));
}

void ChimeComboAU::defineParameterDefaults()
{
    findParameter(kVoicingId)->setDefault(false);
    for (const char* id : {"Vol", "Tc", "TDt"})
        findParameter(id)->setDefault(0.0f);
}

void ChimeComboAU::readXml(OVN::XML::Node component)
{
    ComponentAudioAmpStereo::readXml(component);
    OVN::XML::Node audio = childNamed(component, "component-audio");
    if (audio.isNull())
        return;
    OVN::XML::Node parameters = childNamed(audio, "parameters");
    if (parameters.isNull())
        return;
    if (findElementDepthFirst(parameters, hasIdAttribute(kVoicingId)).isNull())
        findParameter(kVoicingId)->setValue(true);
}

} // namespace OVN::VLTR::COMP

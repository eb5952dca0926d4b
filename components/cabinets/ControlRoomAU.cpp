#include "components/cabinets/ControlRoomAU.h"

#include "components/cabinets/ControlRoomCabinetSet.h"
#include "components/cabinets/DecibelTable.h"
#include "engine/parameters/Parameter.h"

#include <cmath>
#include <cstdio>

namespace OVN::VLTR::COMP {

namespace {

std::string format(const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The "Learn" switch: stored nowhere, not automated, never modulated.
constexpr uint32_t kLearnFlags = ParameterBase::binary | ParameterBase::gate | ParameterBase::meta_param;

} // namespace

ControlRoomAU::ControlRoomAU()
    : m_learn(&OVN::DSP::ConvolutionBase::learnVolume, &OVN::DSP::ConvolutionBase::isLearningVolume),
      m_volume(&OVN::DSP::ConvolutionBase::setParamVolume, &OVN::DSP::ConvolutionBase::getVolume),
      m_setup(&Dsp::setParamSetup, LinearValueConverter<int>(0, kSetupSteps)),
      m_stereo(&OVN::DSP::ConvolutionBase::setParamStereo),
      m_air(&OVN::DSP::ConvolutionCabBase::setParamAir),
      m_bass(&Dsp::setParamBass),
      m_treble(&Dsp::setParamTreble)
{
    for (int k = 0; k < Dsp::kChannels; ++k) {
        m_gains.push_back(std::make_unique<EffectValueChangeAdaptorIdx<Dsp, Float>>(&Dsp::setParamFader, k));
        m_pans.push_back(std::make_unique<EffectValueChangeAdaptorIdx<Dsp, Float>>(&Dsp::setParamPan, k));
        m_mutes.push_back(
            std::make_unique<EffectValueChangeAdaptorDoubleIdx<Dsp, Bool>>(&Dsp::setParamMute, &Dsp::getParamMute, k));
        m_solos.push_back(
            std::make_unique<EffectValueChangeAdaptorDoubleIdx<Dsp, Bool>>(&Dsp::setParamSolo, &Dsp::getParamSolo, k));
    }
}

void ControlRoomAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addBoolParameter(&m_learn, "Learn", "L", &learnText, true, false);
    addFloatParameter(&m_volume, "Volume", "v", &volumeText, true, false);
    for (int k = 0; k < Dsp::kChannels; ++k)
        addFloatParameter(m_gains[k].get(), "Gain " + std::to_string(k + 1), "g" + std::to_string(k + 1), &gainText,
                          true, false);
    for (int k = 0; k < Dsp::kChannels; ++k)
        addFloatParameter(m_pans[k].get(), "Pan " + std::to_string(k + 1), "p" + std::to_string(k + 1), &panText, true,
                          false);
    for (int k = 0; k < Dsp::kChannels; ++k)
        addBoolParameter(m_mutes[k].get(), "Mute " + std::to_string(k + 1), "m" + std::to_string(k + 1),
                         &ComponentAudioBase::boolDisplayText, true, false)
            ->addFlags(ParameterBase::binary);
    for (int k = 0; k < Dsp::kChannels; ++k)
        addBoolParameter(m_solos[k].get(), "Solo " + std::to_string(k + 1), "s" + std::to_string(k + 1),
                         &ComponentAudioBase::boolDisplayText, true, false)
            ->addFlags(ParameterBase::binary);
    addIntParameter(&m_setup, "Setup", "S", &setupText, true, false);
    addBoolParameter(&m_stereo, "Stereo", "st", &ComponentAudioBase::boolDisplayText, true, false)
        ->addFlags(ParameterBase::binary);
    addFloatParameter(&m_air, "Air", "a", &airText, true, false);
    addFloatParameter(&m_bass, "Bass", "b", &shelfText, true, false);
    addFloatParameter(&m_treble, "Treble", "t", &shelfText, true, false);

    ParameterBase* learn = findParameter("L");
    learn->clearFlags(ParameterBase::auto_save | ParameterBase::automatable);
    learn->addFlags(kLearnFlags);
    for (const char* id : {"S", "st"})
        findParameter(id)->clearFlags(ParameterBase::automatable | ParameterBase::modulatable);
    findParameter("S")->setStepCount(kSetupSteps);
}

void ControlRoomAU::defineParameterDefaults()
{
    const auto& sets = OVN::DSP::controlRoomCabinetSets();
    findParameter("S")->setDefault(sets.empty() ? 0 : sets.front()->id);
    findParameter("v")->setDefault(kDefaultVolume);
}

void ControlRoomAU::learnText(float x, std::string& text, ParameterOwner*)
{
    text = x < 0.5f ? "Off" : "On";
}

void ControlRoomAU::volumeText(float x, std::string& text, ParameterOwner*)
{
    text = format("%+5.1fdB", 50.0 * x - 40.0);
}

void ControlRoomAU::gainText(float x, std::string& text, ParameterOwner*)
{
    const float g = Dsp::faderGain(x);
    text = g >= 0.00001f ? format("%+5.1fdB", 20.0 * std::log10(g)) : std::string("-Inf dB");
}

void ControlRoomAU::panText(float x, std::string& text, ParameterOwner*)
{
    if (x == 0.5f) {
        text = "Center";
    } else if (x == 0.0f) {
        text = "Left";
    } else if (x == 1.0f) {
        text = "Right";
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%3.0f %s", std::fabs(200.0 * x - 100.0), x < 0.5f ? "Left" : "Right");
        text = buffer;
    }
}

void ControlRoomAU::setupText(float x, std::string& text, ParameterOwner*)
{
    text = format("%2.2f", 1.0 + 9.0 * x);
}

void ControlRoomAU::airText(float x, std::string& text, ParameterOwner*)
{
    text = format("%4.1f %%", 100.0 * x);
}

void ControlRoomAU::shelfText(float x, std::string& text, ParameterOwner*)
{
    text = format("%+5.1fdB", -15.0 + 30.0 * x);
}

} // namespace OVN::VLTR::COMP

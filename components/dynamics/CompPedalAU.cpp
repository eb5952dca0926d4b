#include "components/dynamics/CompPedalAU.h"

#include "components/dynamics/EffectDisplayText.h"
#include "dsp/Exp2TableReadings.h"
#include "engine/parameters/Parameter.h"

namespace OVN::VLTR::COMP {

namespace Text = EffectDisplayText;

namespace {
// 1000 / 2 pi: a one-pole time constant in ms of its frequency.
constexpr double kMillisecondsPerRadian = 159.15457;
constexpr double kSecondsPerRadian = 0.15915458;
} // namespace

CompPedalAU::CompPedalAU()
    : m_output(&Dsp::setParamVolume),
      m_sustain(&Dsp::setParamSustain),
      m_attack(&Dsp::setParamAttack),
      m_release(&Dsp::setParamRelease),
      m_threshold(&Dsp::setParamThreshold),
      m_sideChain(&Dsp::setParamSideChain)
{
}

// The parameters hold the adaptors without owning them: they go before the adaptors.
CompPedalAU::~CompPedalAU() { m_parameters.clear(); }

void CompPedalAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addFloatParameter(&m_output, "Output", "V", &Text::gainWithInfinity, true, false);
    addFloatParameter(&m_sustain, "Sustain", "S", &Text::zeroToTen, true, false);
    addFloatParameter(&m_attack, "Attack", "A", &attackText, true, false);
    addFloatParameter(&m_release, "Release", "R", &releaseText, true, false);
    addFloatParameter(&m_threshold, "Threshold", "T", &Text::level20, true, false);
    setParameterKeys(5, 2, 9, 14, 25);
    addBoolParameter(&m_sideChain, "Sidechain", "C", &Text::onOff, true, false)->addFlags(ParameterBase::binary);
    setParameterKeys(11, 2, 8, 16, 8);
}

void CompPedalAU::attackText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%5.1fms", kMillisecondsPerRadian / OVN::DSP::noteToFrequency(Dsp::attackPitchOf(normalized)));
}

void CompPedalAU::releaseText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%5.2fs", kSecondsPerRadian / OVN::DSP::noteToFrequency(Dsp::releasePitchOf(normalized)));
}

} // namespace OVN::VLTR::COMP

#include "components/eq/EQ_GraphicAU.h"

#include "components/dynamics/EffectDisplayText.h"
#include "engine/comp/SignalRecord.h"
#include "dsp/Exp2TableReadings.h"
#include "engine/parameters/Parameter.h"

namespace OVN::VLTR::COMP {

namespace Text = EffectDisplayText;

EQ_GraphicAU::EQ_GraphicAU()
    : m_output(&Dsp::setVolume),
      m_minFrequency(&Dsp::setPitchMin),
      m_maxFrequency(&Dsp::setPitchMax),
      m_gainRange(&Dsp::setGainRange),
      m_bands{Knob(&Dsp::setBand_1), Knob(&Dsp::setBand_2), Knob(&Dsp::setBand_3), Knob(&Dsp::setBand_4),
              Knob(&Dsp::setBand_5), Knob(&Dsp::setBand_6), Knob(&Dsp::setBand_7), Knob(&Dsp::setBand_8)}
{
}

// The parameters hold the adaptors without owning them: they go before the adaptors.
EQ_GraphicAU::~EQ_GraphicAU() { m_parameters.clear(); }

void EQ_GraphicAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addFloatParameter(&m_output, "Output", "V", &Text::level20, true, false);
    addFloatParameter(&m_minFrequency, "Min Freq", "mi", &minFrequencyText, true, false);
    addFloatParameter(&m_maxFrequency, "Max Freq", "ma", &maxFrequencyText, true, false);
    addFloatParameter(&m_gainRange, "Gain Range", "r", &gainRangeText, true, false);
    for (int i = 0; i < OVN::DSP::EQ_Graphic::kBands; ++i)
        addFloatParameter(&m_bands[i], "Band " + std::to_string(i + 1), "b" + std::to_string(i + 1), &bandText, true,
                          false);
}

void EQ_GraphicAU::process(void* effect, int32_t frames, const SignalRecord& record)
{
    auto* eq = static_cast<Dsp*>(effect);
    if (!eq->isRunning() || record.buffers.size() < 2)
        return;
    eq->process(frames, record.buffers.data());
}

void EQ_GraphicAU::control(void* effect) { static_cast<Dsp*>(effect)->control(); }

void EQ_GraphicAU::minFrequencyText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::frequency(OVN::DSP::noteToFrequency(Dsp::minPitchOf(normalized)), text);
}

void EQ_GraphicAU::maxFrequencyText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::frequency(OVN::DSP::noteToFrequency(Dsp::maxPitchOf(normalized)), text);
}

void EQ_GraphicAU::gainRangeText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%5.1fdB", Dsp::gainRangeOf(normalized));
}

void EQ_GraphicAU::bandText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%+1.2f", Dsp::bandOf(normalized));
}

} // namespace OVN::VLTR::COMP

#include "components/filters/WahAU.h"

#include "dsp/Exp2Table.h"
#include "engine/parameters/Parameter.h"

#include <cmath>
#include <cstdio>

namespace OVN::VLTR::COMP {

namespace {

using OVN::DSP::Exp2Table;

template <class... Args>
void format(std::string& text, const char* pattern, Args... values)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    text = buffer;
}

// Below this the dry level reads as silence.
constexpr float kSilentDry = 1e-5f;

} // namespace

void WahAU::percentText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%4.1f %%", 100.0 * x);
}

void WahAU::modeText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    const double m = 2.0 * x;
    if (m < 1.0)
        format(text, "%3.0f%% LPF / %3.0f%% BPF", (1.0 - m) * 100.0, m * 100.0);
    else
        format(text, "%3.0f%% BPF / %3.0f%% HPF", (2.0 - m) * 100.0, (m - 1.0) * 100.0);
}

void WahAU::dryText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    const float v = OVN::DSP::WahWah::dryLevel(x);
    if (v < kSilentDry)
        text = "-Inf dB";
    else
        format(text, "%+5.1fdB", 20.0 * std::log10(static_cast<double>(v)));
}

void WahAU::pitchMinText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%3.0f Hz", static_cast<double>(Exp2Table::noteToHz(50.0f * x + 50.0f)));
}

void WahAU::pitchMaxText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%3.0f Hz", static_cast<double>(Exp2Table::noteToHz(50.0f * x + 70.0f)));
}

void WahAU::resonanceText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%2.2f", static_cast<double>(0.35f * x + 0.6f));
}

void WahAU::levelText(float x, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%2.2f dB", 10.0 * x);
}

void WahAU::createParameters()
{
    ComponentAudioBase::createParameters();
    addStereoParameter();

    addFloatParameter(&m_pedal, "Wah", "Pd", &percentText, true, false);
    addFloatParameter(&m_mode, "Mode", "LBP", &modeText, true, false);
    addFloatParameter(&m_dry, "Dry", "D", &dryText, true, false);
    addFloatParameter(&m_pitchMin, "Freq Min", "PMin", &pitchMinText, true, false);
    addFloatParameter(&m_pitchMid, "Freq Mid", "PMid", &percentText, true, false);
    addFloatParameter(&m_pitchMax, "Freq Max", "PMax", &pitchMaxText, true, false);
    addFloatParameter(&m_resMin, "Res Min", "RMin", &resonanceText, true, false);
    addFloatParameter(&m_resMid, "Res Mid", "RMid", &percentText, true, false);
    addFloatParameter(&m_resMax, "Res Max", "RMax", &resonanceText, true, false);
    addFloatParameter(&m_lvlMin, "Level Min", "LMin", &levelText, true, false);
    addFloatParameter(&m_lvlMid, "Level Mid", "LMid", &percentText, true, false);
    addFloatParameter(&m_lvlMax, "Level Max", "LMax", &levelText, true, false);
}

} // namespace OVN::VLTR::COMP

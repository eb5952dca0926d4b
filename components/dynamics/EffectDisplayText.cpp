#include "components/dynamics/EffectDisplayText.h"

#include <cmath>
#include <cstdio>

namespace OVN::VLTR::COMP::EffectDisplayText {

namespace {
constexpr float kSilentGain = 0.00001f;
}

void print(std::string& text, const char* format, double number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, number);
    text = buffer;
}

void onOff(float normalized, std::string& text, ParameterOwner* /*owner*/) { text = normalized < 0.5f ? "Off" : "On"; }

void level20(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    print(text, "%+5.1fdB", 40.0 * normalized - 20.0);
}

void gainWithInfinity(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    const float gain = 2.0f * normalized;
    if (gain < kSilentGain)
        text = "-Inf dB";
    else
        print(text, "%+5.1fdB", 20.0 * std::log10(static_cast<double>(gain)));
}

void zeroToTen(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    print(text, "%2.2f", 10.0 * normalized);
}

void frequency(float hertz, std::string& text)
{
    if (hertz < 1000.0f)
        print(text, "%4.0f", hertz);
    else
        print(text, "%4.1fk", hertz / 1000.0);
}

} // namespace OVN::VLTR::COMP::EffectDisplayText

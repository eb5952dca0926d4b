#include "cores/framework/ValueTexts.h"

#include <cmath>
#include <cstdio>

namespace ovn::sonbrix::dsp {

namespace {

std::string formatted(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

std::string formatFrequency(float hz)
{
    const double f = hz;
    const double magnitude = std::fabs(f);
    if (magnitude >= 10000.0)
        return formatted("%2.1f kHz", f * 0.001);
    if (magnitude >= 1000.0)
        return formatted("%1.2f kHz", f * 0.001);
    if (magnitude >= 100.0)
        return formatted("%3.0f Hz", f);
    if (magnitude >= 10.0)
        return formatted("%2.1f Hz", f);
    if (magnitude >= 1.0)
        return formatted("%1.2f Hz", f);
    std::string text = formatted("%.2f Hz", f);
    // A tiny negative value would read as a signed zero.
    if (text == "-0.00 Hz")
        text = "0.00 Hz";
    return text;
}

std::string formatChoice(float value, const std::string& whenHigh, const std::string& whenLow)
{
    return value >= 0.5f ? whenHigh : whenLow;
}

} // namespace ovn::sonbrix::dsp

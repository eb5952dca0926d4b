#include "components/amps/AmpDisplayText.h"

#include <cstdio>

namespace OVN::VLTR::COMP::AmpDisplayText {

namespace {
void format(std::string& text, const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    text = buffer;
}
} // namespace

void tenths(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%2.2f", 10.0 * normalized);
}

void tremoloSpeed(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%2.2f Hz", 5.0 * normalized + 2.0);
}

void variac(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    format(text, "%3.0f VAC", 220.0 * normalized);
}

void mains(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    text = normalized < 0.5f ? "50 Hz" : "60 Hz";
}

} // namespace OVN::VLTR::COMP::AmpDisplayText

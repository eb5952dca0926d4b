#pragma once
// Display texts shared by the cores' formatValue: frequencies with a unit that follows their
// size, and two-way choices. Pure functions, callable from any thread.

#include <string>

namespace ovn::sonbrix::dsp {

// "12.3 kHz", "1.23 kHz", "123 Hz", "12.3 Hz", "1.23 Hz", "0.12 Hz" (by the magnitude).
std::string formatFrequency(float hz);
// whenHigh when value >= 0.5, else whenLow.
std::string formatChoice(float value, const std::string& whenHigh, const std::string& whenLow);

} // namespace ovn::sonbrix::dsp

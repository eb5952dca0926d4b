#pragma once
// The value texts shared by the dynamics and equaliser effects, from the normalised value
// the display gets, and the printf-style helper they are built on. Pure functions; any
// thread.

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

namespace EffectDisplayText {

// text = format applied to one number.
void print(std::string& text, const char* format, double number);

// "Off" below 0.5, else "On".
void onOff(float normalized, std::string& text, ParameterOwner* owner);
// 40x - 20 as "%+5.1fdB".
void level20(float normalized, std::string& text, ParameterOwner* owner);
// 20 log10(2x) as "%+5.1fdB"; "-Inf dB" when 2x < 0.00001.
void gainWithInfinity(float normalized, std::string& text, ParameterOwner* owner);
// 10x as "%2.2f".
void zeroToTen(float normalized, std::string& text, ParameterOwner* owner);
// A frequency as "%4.0f" below 1000 Hz, else "%4.1fk" of kHz.
void frequency(float hertz, std::string& text);

} // namespace EffectDisplayText
} // namespace OVN::VLTR::COMP

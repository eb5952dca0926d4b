#pragma once
// The value texts of the amplifier parameters, from the normalised value the display gets.
// Pure functions; any thread.

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

namespace AmpDisplayText {

// Knob positions 0.00 to 10.00.
void tenths(float normalized, std::string& text, ParameterOwner* owner);
// Tremolo speed 2.00 Hz to 7.00 Hz.
void tremoloSpeed(float normalized, std::string& text, ParameterOwner* owner);
// Mains voltage 0 VAC to 220 VAC.
void variac(float normalized, std::string& text, ParameterOwner* owner);
// Mains frequency: "50 Hz" below the middle, "60 Hz" from it.
void mains(float normalized, std::string& text, ParameterOwner* owner);

} // namespace AmpDisplayText
} // namespace OVN::VLTR::COMP

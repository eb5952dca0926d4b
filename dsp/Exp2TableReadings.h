#pragma once
// The two readings of the shared exponential table that the dynamics, equaliser and
// modulation effects write their mappings with. Inline and stateless; any thread.

#include "dsp/Exp2Table.h"

namespace OVN::DSP {

// 440 * 2^((v - 69) / 12) Hz for a pitch v in semitones on the MIDI note scale.
inline float noteToFrequency(float v) { return Exp2Table::lookup(5.0f * v + 1381.8816f); }
// The linear gain 10^(d / 20) of a level of d decibels.
inline float decibelsToGain(float d) { return Exp2Table::lookup(9.965784f * d + 1200.0f); }

} // namespace OVN::DSP

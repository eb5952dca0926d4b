#pragma once
// The process-wide exponential table behind every level and frequency mapping of the effect
// DSPs: 2^((i - 1200) / 60) for i = 0..2400, read with linear interpolation. It is the table
// the amplifier models fill once by a static initialiser before main (ExpTable), under the
// name the effects use; read-only afterwards, so every thread reads it without locking.

#include "dsp/amps/ExpTable.h"

namespace OVN::DSP {

struct Exp2Table {
    // Position x: 0 below the table, 2^20 from position 2400 on.
    static float lookup(float x) { return ExpTable::lookup(x); }
    // 440 * 2^((n - 69) / 12) Hz of a fractional note number n (8.1758 Hz at n = 0).
    static float noteToHz(float note) { return lookup(5.0f * note + 1381.8816f); }
    // 10^(d / 20) of d decibels.
    static float dbToGain(float decibels) { return lookup(9.965784f * decibels + 1200.0f); }
};

} // namespace OVN::DSP

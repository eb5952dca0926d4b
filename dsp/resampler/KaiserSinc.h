#pragma once
// The Kaiser-windowed sinc that the converter's polyphase filters are cut from. Pure function;
// any thread.

namespace OVN::DSP {

// sin(pi x) / (pi x) under a Kaiser window of the given length (in samples, centred on 0) and
// shape: 1 at x = 0, 0 at the other whole numbers, and 0 outside the window (|x| > length / 2).
float kaiserSinc(float x, unsigned length, float shape);

// The modified Bessel function of order 0 by the Abramowitz-Stegun polynomial approximations
// (relative error below 2e-7), which the window uses.
double besselI0(double y);

} // namespace OVN::DSP

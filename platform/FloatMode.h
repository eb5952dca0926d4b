#pragma once
// The floating-point mode of audio processing: every exception masked, rounding to nearest,
// and denormal numbers flushed to zero so that decaying filters and reverb tails do not slow
// the processor. Called on the audio thread at the start of every block; holds for the
// calling thread only.

namespace OVN::GP {

void setProcessingFloatMode();

} // namespace OVN::GP

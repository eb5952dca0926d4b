#pragma once
// A generated guitar DI signal: plucked strings, each note a sum of harmonics that decay
// exponentially (the higher ones faster) with a short attack, scaled to a given peak level.
// Pure function; any thread.

#include <vector>

namespace vt_render {

std::vector<float> pluckedGuitar(float sampleRate, float seconds, float peakDbfs);

} // namespace vt_render

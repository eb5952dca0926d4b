#pragma once
// Test signals and measurements for the amplifier model tests: a plucked-string guitar
// stand-in, a sustained string tone, a 10 kHz high-pass energy meter and a WAV writer.

#include <cstdint>
#include <string>
#include <vector>

namespace vt_test {

// Plucked strings (Karplus-Strong) at peak level about `level`, a new note every noteSeconds.
std::vector<float> pluckedGuitar(float sampleRate, float seconds, float level, float noteSeconds = 0.5f);
// A sustained string: a fundamental with decaying harmonics, steady level.
std::vector<float> sustainedString(float sampleRate, float seconds, float level, float hz = 110.0f);

// Energy above 10 kHz (fourth-order Butterworth high-pass) over [begin, begin + count).
// The filter runs from the start of the signal, so its own start-up is not counted.
std::vector<double> highBandEnergy(const std::vector<float>& signal, float sampleRate, int64_t window);

// 32-bit float mono or stereo WAV (interleaved when two channels).
bool writeWav(const std::string& path, const std::vector<float>& interleaved, int channels, int sampleRate);

} // namespace vt_test

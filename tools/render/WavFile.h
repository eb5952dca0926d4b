#pragma once
// Reading and writing the renderer's WAV files through libsndfile. Main thread.

#include <string>
#include <vector>

namespace vt_render {

struct Audio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> interleaved;
    size_t frames() const { return channels > 0 ? interleaved.size() / static_cast<size_t>(channels) : 0; }
};

// Any format libsndfile reads; false with a message in error.
bool readAudioFile(const std::string& path, Audio& audio, std::string& error);
// 32-bit float WAV, written to a temporary file beside the target and renamed over it.
bool writeFloatWav(const std::string& path, const Audio& audio, std::string& error);

} // namespace vt_render

#include "WavFile.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace vt_render {

bool readAudioFile(const std::string& path, Audio& audio, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // A DI recording of a few minutes is the use; refuse what would not fit in memory.
    constexpr sf_count_t kMaxSamples = sf_count_t(1) << 29;
    if (info.channels <= 0 || info.frames < 0 || info.samplerate <= 0
        || info.frames > kMaxSamples / info.channels) {
        sf_close(file);
        error = "unsupported audio file " + path;
        return false;
    }
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.interleaved.assign(static_cast<size_t>(info.frames * info.channels), 0.0f);
    const sf_count_t read = sf_readf_float(file, audio.interleaved.data(), info.frames);
    sf_close(file);
    audio.interleaved.resize(static_cast<size_t>(read * info.channels));
    return true;
}

bool writeFloatWav(const std::string& path, const Audio& audio, std::string& error)
{
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".part";
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = "cannot write " + temporary.string() + ": " + sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(audio.frames());
    const bool complete = sf_writef_float(file, audio.interleaved.data(), frames) == frames;
    const bool closed = sf_close(file) == 0;
    std::error_code ec;
    if (!complete || !closed) {
        std::filesystem::remove(temporary, ec);
        error = "writing " + path + " failed";
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot rename to " + path;
        return false;
    }
    return true;
}

} // namespace vt_render

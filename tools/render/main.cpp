// Renders a guitar DI signal offline through the default rack (input/output unit, an
// amplifier and its matched cabinet) at 48 kHz in internal blocks of 128 frames, writes the
// result as a WAV file and prints the real-time factor (processing time / audio time).
//
//   vt_render [--input DI.wav] [--output out.wav] [--seconds S] [--level dBFS] [--content FOLDER]
//
// Without --input a plucked-guitar DI signal of S seconds (default 8) peaking at the given
// level (default -6 dBFS) is generated.

#include "GuitarSignal.h"
#include "OfflineRack.h"
#include "WavFile.h"

#include "dsp/resampler/Resampler.h"
#include "platform/FloatMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
// The chime combo ("AC Box"), the amplifier of the default rack.
constexpr int32_t kDefaultAmplifier = 38000;

struct Options {
    std::string input;
    std::string output = "render.wav";
    float seconds = 8.0f;
    float level = -6.0f;
    std::string content = VT_CABINET_CONTENT_DIR;
};

void usage()
{
    std::fprintf(stderr, "usage: vt_render [--input DI.wav] [--output out.wav] [--seconds S] [--level dBFS] "
                         "[--content FOLDER]\n");
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return false;
        static const std::string kKnown[] = {"--input", "--output", "--content", "--seconds", "--level"};
        if (std::find(std::begin(kKnown), std::end(kKnown), arg) == std::end(kKnown)) {
            std::fprintf(stderr, "vt_render: unknown option %s\n", arg.c_str());
            return false;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vt_render: %s needs a value\n", arg.c_str());
            return false;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--input") {
            options.input = value;
        } else if (arg == "--output") {
            options.output = value;
        } else if (arg == "--content") {
            options.content = value;
        } else if (arg == "--seconds") {
            options.seconds = std::strtof(value, &end);
            if (end == value || !(options.seconds > 0.0f && options.seconds <= 3600.0f))
                return false;
        } else {
            options.level = std::strtof(value, &end);
            if (end == value || !(options.level <= 0.0f && options.level >= -120.0f))
                return false;
        }
    }
    return true;
}

// The DI signal at 48 kHz as one channel: the first channel of the file, converted when the
// file has another rate.
bool loadInput(const Options& options, std::vector<float>& di)
{
    if (options.input.empty()) {
        di = vt_render::pluckedGuitar(kRate, options.seconds, options.level);
        return true;
    }
    vt_render::Audio audio;
    std::string error;
    if (!vt_render::readAudioFile(options.input, audio, error)) {
        std::fprintf(stderr, "vt_render: %s\n", error.c_str());
        return false;
    }
    std::vector<float> first(audio.frames());
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = audio.interleaved[i * static_cast<size_t>(audio.channels)];
    if (audio.sampleRate == static_cast<int>(kRate)) {
        di = std::move(first);
        return true;
    }
    OVN::DSP::Resampler converter;
    converter.setup(static_cast<float>(audio.sampleRate), kRate, 1, 2);
    di.assign(converter.outputFramesFor(static_cast<uint32_t>(first.size())), 0.0f);
    const float* in[] = {first.data()};
    float* out[] = {di.data()};
    converter.process(in, static_cast<uint32_t>(first.size()), out, static_cast<uint32_t>(di.size()), 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    std::vector<float> di;
    if (!loadInput(options, di))
        return 1;

    vt_render::OfflineRack rack(kRate, kDefaultAmplifier, options.content);
    std::printf("rack:          input/output -> %s -> input/output\n", rack.chainDescription().c_str());

    // Whole blocks; the tail of the last block is padded with silence.
    constexpr int32_t kBlock = vt_render::OfflineRack::kBlock;
    const size_t frames = di.size();
    di.resize((frames + kBlock - 1) / kBlock * kBlock, 0.0f);
    vt_render::Audio out;
    out.sampleRate = static_cast<int>(kRate);
    out.channels = 2;
    out.interleaved.assign(frames * 2, 0.0f);
    std::vector<float> left(kBlock), right(kBlock);

    OVN::GP::setProcessingFloatMode();
    const auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < di.size(); pos += kBlock) {
        rack.process(di.data() + pos, di.data() + pos, left.data(), right.data(), kBlock);
        for (int32_t i = 0; i < kBlock && pos + i < frames; ++i) {
            out.interleaved[2 * (pos + i)] = left[i];
            out.interleaved[2 * (pos + i) + 1] = right[i];
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = static_cast<double>(frames) / kRate;

    float peak = 0.0f;
    double energy = 0.0;
    bool finite = true;
    for (float x : out.interleaved) {
        finite = finite && std::isfinite(x);
        peak = std::max(peak, std::fabs(x));
        energy += double(x) * x;
    }
    const double rms = out.interleaved.empty() ? 0.0 : std::sqrt(energy / double(out.interleaved.size()));
    std::string error;
    if (!vt_render::writeFloatWav(options.output, out, error)) {
        std::fprintf(stderr, "vt_render: %s\n", error.c_str());
        return 1;
    }
    auto dbfs = [](double v) { return v > 0.0 ? 20.0 * std::log10(v) : -INFINITY; };
    std::printf("input:         %s, %.2f s at 48000 Hz\n", options.input.empty() ? "generated guitar DI" : options.input.c_str(),
                audioSeconds);
    std::printf("output:        %s (peak %.1f dBFS, rms %.1f dBFS%s)\n", options.output.c_str(), dbfs(peak), dbfs(rms),
                finite ? "" : ", NOT FINITE");
    std::printf("real-time factor: %.4f (%.3f s of processing for %.2f s of audio, %.0fx faster than real time)\n",
                audioSeconds > 0.0 ? elapsed / audioSeconds : 0.0, elapsed, audioSeconds,
                elapsed > 0.0 ? audioSeconds / elapsed : 0.0);
    return finite ? 0 : 1;
}

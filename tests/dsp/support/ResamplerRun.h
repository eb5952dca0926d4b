#pragma once
// Helpers that drive a converter the way its users do: block by block, each call with the
// output count the converter's state gives.

#include "dsp/resampler/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vt_test {

using Signal = std::vector<float>;

inline Signal sineWave(double frequency, double rate, uint32_t frames, double amplitude = 0.5)
{
    Signal s(frames);
    for (uint32_t n = 0; n < frames; ++n)
        s[n] = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * n / rate));
    return s;
}

inline Signal noise(uint32_t frames, uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    Signal s(frames);
    for (float& x : s)
        x = dist(generator);
    return s;
}

// Converts every channel of `input` (equal lengths) in blocks whose sizes cycle through
// `blockSizes`; returns the converted channels. `outCounts` receives each call's output count.
inline std::vector<Signal> convertInBlocks(OVN::DSP::Resampler& converter, const std::vector<Signal>& input,
                                           const std::vector<uint32_t>& blockSizes,
                                           std::vector<uint32_t>* outCounts = nullptr)
{
    const size_t channels = input.size();
    const uint32_t total = static_cast<uint32_t>(input[0].size());
    std::vector<Signal> output(channels);
    std::vector<const float*> in(channels);
    std::vector<float*> out(channels);
    std::vector<Signal> scratch(channels);
    uint32_t done = 0;
    for (size_t b = 0; done < total; ++b) {
        const uint32_t frames = std::min(blockSizes[b % blockSizes.size()], total - done);
        const uint32_t outFrames = converter.outputFramesFor(frames);
        if (outCounts != nullptr)
            outCounts->push_back(outFrames);
        for (size_t c = 0; c < channels; ++c) {
            in[c] = input[c].data() + done;
            scratch[c].assign(outFrames, 0.0f);
            out[c] = scratch[c].data();
        }
        converter.process(in.data(), frames, out.data(), outFrames, static_cast<uint32_t>(channels));
        for (size_t c = 0; c < channels; ++c)
            output[c].insert(output[c].end(), scratch[c].begin(), scratch[c].end());
        done += frames;
    }
    return output;
}

inline Signal convertOnce(float inRate, float outRate, const Signal& input, int32_t quality = 2,
                          const std::vector<uint32_t>& blockSizes = {1u << 30})
{
    OVN::DSP::Resampler converter;
    converter.setup(inRate, outRate, 1, quality);
    return convertInBlocks(converter, {input}, blockSizes)[0];
}

} // namespace vt_test

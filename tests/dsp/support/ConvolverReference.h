#pragma once
// Reference convolutions for the convolver tests, computed by scipy (tests/dsp/tools/
// convolution_reference.py, Debian's Python) once per response, several responses a run,
// and a driver that feeds a convolver block by block.

#include "dsp/convolution/Convolver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vt_test {

struct ConvolutionReference {
    int64_t length = 0;
    int channels = 0;
    int64_t inputLength = 0;
    std::vector<std::vector<float>> responses;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<double>> outputs; // length + inputLength - 1 each

    // sum|h| * max|x| of a channel: the scale the tolerance is stated against.
    double scale(int channel) const
    {
        double norm = 0.0;
        for (float v : responses[size_t(channel)])
            norm += std::fabs(double(v));
        double peak = 0.0;
        for (float v : inputs[size_t(channel)])
            peak = std::max(peak, std::fabs(double(v)));
        return norm * peak;
    }
};

template <class T>
inline bool readArray(std::FILE* f, std::vector<T>& v, size_t count)
{
    v.resize(count);
    return std::fread(v.data(), sizeof(T), count, f) == count;
}

inline bool readReference(std::FILE* f, int64_t length, int channels, int64_t inputLength, ConvolutionReference& ref)
{
    int64_t header[3] = {};
    bool ok = std::fread(header, sizeof header, 1, f) == 1 && header[0] == length && header[1] == channels
              && header[2] == inputLength;
    ref.length = length;
    ref.channels = channels;
    ref.inputLength = inputLength;
    ref.responses.resize(size_t(channels));
    ref.inputs.resize(size_t(channels));
    ref.outputs.resize(size_t(channels));
    for (auto& h : ref.responses)
        ok = ok && readArray(f, h, size_t(length));
    for (auto& x : ref.inputs)
        ok = ok && readArray(f, x, size_t(inputLength));
    for (auto& y : ref.outputs)
        ok = ok && readArray(f, y, size_t(length + inputLength - 1));
    return ok;
}

// One run of the script for all lengths; false (with a test failure) when it or the file
// fails.
inline bool makeConvolutionReferences(const std::vector<int64_t>& lengths, int channels, int64_t inputLength,
                                      int seed, std::vector<ConvolutionReference>& refs)
{
    const std::string path = testing::TempDir() + "convolver-reference-" + std::to_string(getpid()) + ".bin";
    std::string command = std::string(VT_PYTHON) + " " VT_SOURCE_DIR "/tests/dsp/tools/convolution_reference.py "
                          + path + " " + std::to_string(channels) + " " + std::to_string(inputLength) + " "
                          + std::to_string(seed);
    for (int64_t length : lengths)
        command += " " + std::to_string(length);
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "reference script failed: " << command;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        ADD_FAILURE() << "no reference file " << path;
        return false;
    }
    refs.resize(lengths.size());
    bool ok = true;
    for (size_t i = 0; i < lengths.size() && ok; ++i)
        ok = readReference(f, lengths[i], channels, inputLength, refs[i]);
    std::fclose(f);
    std::remove(path.c_str());
    if (!ok)
        ADD_FAILURE() << "reference file " << path << " is malformed";
    return ok;
}

// Feeds the reference input (then silence) through the convolver in blocks of blockSize
// frames and returns, per channel, the largest |output - reference| over the whole output.
inline std::vector<double> convolveAndCompare(OVN::DSP::Convolver& convolver, const ConvolutionReference& ref,
                                              int blockSize)
{
    const size_t total = size_t(ref.length + ref.inputLength - 1);
    const int channels = ref.channels;
    const std::vector<float> block(static_cast<size_t>(blockSize));
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), block);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), block);
    std::vector<double> worst(size_t(channels), 0.0);
    const float* inputs[2] = {};
    float* outputs[2] = {};
    for (size_t at = 0; at < total; at += size_t(blockSize)) {
        const size_t frames = std::min(total - at, size_t(blockSize));
        for (int c = 0; c < channels; ++c) {
            const std::vector<float>& x = ref.inputs[size_t(c)];
            for (size_t i = 0; i < frames; ++i)
                in[size_t(c)][i] = at + i < x.size() ? x[at + i] : 0.0f;
            inputs[c] = in[size_t(c)].data();
            outputs[c] = out[size_t(c)].data();
        }
        convolver.process(inputs, outputs, int(frames));
        for (int c = 0; c < channels; ++c) {
            const std::vector<double>& y = ref.outputs[size_t(c)];
            for (size_t i = 0; i < frames; ++i)
                worst[size_t(c)] = std::max(worst[size_t(c)], std::fabs(double(out[size_t(c)][i]) - y[at + i]));
        }
    }
    return worst;
}

} // namespace vt_test

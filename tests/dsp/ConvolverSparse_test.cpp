// A response long enough for the largest schemes (the last stage of 1048576-sample partitions,
// whose output is due 8 N samples after its input), kept cheap: one channel, a few non-zero
// taps (so the reference is the sum of a few shifted copies of the input), large blocks.

#include "dsp/convolution/Convolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using OVN::DSP::Convolver;

constexpr int kLength = 19922944; // the longest response of row 237
constexpr int kInputLength = 300;
constexpr int kBlockSize = 65521; // prime: blocks end anywhere in the sub-blocks and rings
constexpr double kTolerance = 5e-7; // relative to sum|h| * max|x|, a few float roundings

TEST(ConvolverSparse, LongestSchemesMatchTheFewTaps)
{
    // Taps on both sides of every stage's start (head 0..127, then stages at 128, 768, 3072,
    // 24576, 196608, 1048576 and 8388608), inside the last stage and at its very end.
    const int positions[] = {0,       1,       127,     128,     767,      768,      3071,    3072,
                             24575,   24576,   196607,  196608,  1048575,  1048576,  8388607, 8388608,
                             9437183, 9437184, 12345679, 16777216, 19922942, kLength - 1};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(0.5f, 1.0f);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    struct Tap {
        int position;
        float value;
    };
    std::vector<Tap> taps;
    double norm = 0.0;
    for (int p : positions) {
        const float v = (rng() & 1 ? 1.0f : -1.0f) * value(rng);
        taps.push_back({p, v});
        norm += std::fabs(v);
    }
    std::vector<float> x(kInputLength);
    double peak = 0.0;
    for (float& v : x) {
        v = uniform(rng);
        peak = std::max(peak, std::fabs(double(v)));
    }

    auto convolver = std::make_unique<Convolver>();
    convolver->initialize();
    {
        std::vector<float> h(kLength, 0.0f);
        for (const Tap& t : taps)
            h[size_t(t.position)] = t.value;
        const float* responses[] = {h.data()};
        ASSERT_TRUE(convolver->setImpulseResponse(responses, 1, kLength));
    }
    EXPECT_EQ(convolver->scheme(), 237);

    const size_t total = size_t(kLength) + kInputLength - 1;
    std::vector<float> in(kBlockSize), out(kBlockSize);
    std::vector<double> expected(kBlockSize);
    double worst = 0.0;
    size_t worstAt = 0;
    for (size_t at = 0; at < total; at += kBlockSize) {
        const size_t frames = std::min<size_t>(kBlockSize, total - at);
        for (size_t i = 0; i < frames; ++i)
            in[i] = at + i < size_t(kInputLength) ? x[at + i] : 0.0f;
        const float* inputs[] = {in.data()};
        float* outputs[] = {out.data()};
        convolver->process(inputs, outputs, int(frames));
        // y[n] = sum over taps of h[t] x[n - t], n in [at, at + frames).
        std::fill(expected.begin(), expected.end(), 0.0);
        for (const Tap& t : taps) {
            const size_t first = std::max(at, size_t(t.position));
            const size_t end = std::min(at + frames, size_t(t.position) + kInputLength);
            for (size_t n = first; n < end; ++n)
                expected[n - at] += double(t.value) * double(x[n - size_t(t.position)]);
        }
        for (size_t i = 0; i < frames; ++i) {
            const double error = std::fabs(double(out[i]) - expected[i]);
            if (error > worst) {
                worst = error;
                worstAt = at + i;
            }
        }
    }
    EXPECT_LE(worst, kTolerance * norm * peak) << "at sample " << worstAt << ", relative " << worst / (norm * peak);
    convolver->deinitialize();
}

} // namespace

// The converter under calls that break its callers' rules: output counts that do not match the
// input, empty and null channels, odd rates and qualities. Whatever comes, it stays within the
// buffers it is given (the sanitizer build checks every access) and writes only finite values.

#include "dsp/resampler/Resampler.h"

#include "support/FakeAudioBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using OVN::DSP::Resampler;
using vt_test::FakeAudioBlock;

namespace {

constexpr int kRounds = 250;
constexpr int kCallsPerRound = 24;

// Channel buffers of exactly the asked size each, so that any access past the end is caught.
struct ExactBuffers {
    ExactBuffers(uint32_t channels, uint32_t frames, std::mt19937& random)
    {
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        for (uint32_t c = 0; c < channels; ++c) {
            storage.push_back(std::make_unique<float[]>(frames == 0 ? 1 : frames));
            for (uint32_t n = 0; n < frames; ++n)
                storage.back()[n] = sample(random);
            pointers.push_back(frames == 0 ? nullptr : storage.back().get());
        }
    }
    std::vector<std::unique_ptr<float[]>> storage;
    std::vector<float*> pointers;
};

float pickRate(std::mt19937& random)
{
    static const float kRates[] = {22050, 32000, 44100, 48000, 88200, 96000, 132300, 176400, 192000, 384000};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kRates)));
    const int i = pick(random);
    if (i < static_cast<int>(std::size(kRates)))
        return kRates[i];
    return std::uniform_real_distribution<float>(4000.0f, 200000.0f)(random);
}

TEST(ResamplerFuzz, CallsOutsideTheRulesStayInBounds)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < kRounds; ++round) {
        Resampler r;
        const uint32_t channels = std::uniform_int_distribution<uint32_t>(0, 3)(random);
        r.setup(pickRate(random), pickRate(random), channels, std::uniform_int_distribution<int>(-1, 3)(random));
        for (int call = 0; call < kCallsPerRound; ++call) {
            const uint32_t inFrames = std::uniform_int_distribution<uint32_t>(0, 700)(random);
            uint32_t outFrames = r.outputFramesFor(inFrames);
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0:
                outFrames = std::uniform_int_distribution<uint32_t>(0, 3000)(random);
                break;
            case 1:
                outFrames += std::uniform_int_distribution<uint32_t>(0, 4)(random);
                break;
            case 2:
                outFrames -= std::min(outFrames, std::uniform_int_distribution<uint32_t>(0, 4)(random));
                break;
            default:
                break;
            }
            ExactBuffers in(channels, inFrames, random);
            ExactBuffers out(channels, outFrames, random);
            const int action = std::uniform_int_distribution<int>(0, 9)(random);
            if (action == 0) {
                r.skip(inFrames, outFrames);
            } else if (action == 1) {
                r.clear();
            } else if (action == 2 && channels > 0) {
                FakeAudioBlock blockIn(channels, inFrames), blockOut(channels, outFrames);
                blockIn.silent[0] = std::bernoulli_distribution(0.5)(random);
                blockIn.pointers[channels - 1] = std::bernoulli_distribution(0.5)(random) ? nullptr : blockIn.pointers[channels - 1];
                blockIn.ranges[0] = {0, std::uniform_int_distribution<int32_t>()(random)};
                r.processBuffer(blockIn, blockOut, std::uniform_int_distribution<int32_t>(-1, 800)(random));
            } else {
                if (channels > 0 && action == 3)
                    in.pointers[0] = nullptr;
                std::vector<const float*> inPointers(in.pointers.begin(), in.pointers.end());
                r.process(inPointers.data(), inFrames, out.pointers.data(), outFrames, channels);
                for (uint32_t c = 0; c < channels; ++c)
                    for (uint32_t n = 0; n < outFrames; ++n)
                        ASSERT_TRUE(std::isfinite(out.pointers[c][n]));
            }
            ASSERT_GE(r.pending(), 0);
        }
    }
}

} // namespace

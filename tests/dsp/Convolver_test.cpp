// The convolver's life cycle and loading: impulse responses, reset, the switch, the memory
// block (own, borrowed, reused, failing to allocate), bad arguments and channel modes.

#include "dsp/convolution/Convolver.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using OVN::DSP::Convolver;

std::vector<float> decayingNoise(size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise;
    std::vector<float> h(length);
    for (size_t i = 0; i < length; ++i)
        h[i] = noise(rng) * float(std::exp(-3.0 * double(i) / double(length)));
    return h;
}

std::unique_ptr<Convolver> makeConvolver()
{
    auto c = std::make_unique<Convolver>();
    c->initialize();
    return c;
}

bool load(Convolver& c, const std::vector<float>& left, const std::vector<float>* right = nullptr, void* memory = nullptr)
{
    const float* responses[] = {left.data(), right ? right->data() : nullptr};
    return c.setImpulseResponse(responses, right ? 2 : 1, int(left.size()), memory);
}

// Runs frames samples of each channel through the convolver in blocks of blockSize.
std::vector<std::vector<float>> run(Convolver& c, const std::vector<std::vector<float>>& inputs, int blockSize)
{
    const size_t frames = inputs[0].size();
    std::vector<std::vector<float>> outputs(inputs.size(), std::vector<float>(frames, -7.0f));
    for (size_t at = 0; at < frames; at += size_t(blockSize)) {
        const int n = int(std::min(frames - at, size_t(blockSize)));
        const float* in[2] = {};
        float* out[2] = {};
        for (size_t ch = 0; ch < inputs.size(); ++ch) {
            in[ch] = inputs[ch].data() + at;
            out[ch] = outputs[ch].data() + at;
        }
        c.process(in, out, n);
    }
    return outputs;
}

std::vector<float> impulse(size_t length)
{
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Largest |a - b| over the first b.size() samples, relative to max|b|.
double relativeError(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
        peak = std::max(peak, std::fabs(double(b[i])));
    }
    return worst / peak;
}

constexpr double kImpulseTolerance = 2e-6; // relative to max|h|; measured errors stay below 3e-7

TEST(Convolver, OneZeroSampleYieldsSilence)
{
    auto c = makeConvolver();
    ASSERT_TRUE(load(*c, {0.0f}));
    EXPECT_EQ(c->scheme(), 0);
    const auto out = run(*c, {decayingNoise(5000, 1)}, 100);
    EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return v == 0.0f; }));
}

TEST(Convolver, ImpulseAfterResetReproducesTheResponse)
{
    const struct {
        size_t length;
        int channels;
        int blockSize;
    } cases[] = {{2, 1, 1}, {300, 2, 7}, {5000, 1, 256}, {70000, 2, 1000}, {300000, 1, 4096}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "length " << tc.length << ", " << tc.channels << " channels");
        const std::vector<float> left = decayingNoise(tc.length, 2);
        const std::vector<float> right = decayingNoise(tc.length, 3);
        auto c = makeConvolver();
        ASSERT_TRUE(load(*c, left, tc.channels == 2 ? &right : nullptr));
        // Some input first, so that reset has state to clear.
        std::vector<std::vector<float>> noise(size_t(tc.channels), decayingNoise(3000, 4));
        run(*c, noise, tc.blockSize);
        c->reset();
        std::vector<std::vector<float>> in(size_t(tc.channels), impulse(tc.length + 500));
        const auto out = run(*c, in, tc.blockSize);
        // Taps 0 and 1 come first, from the first output sample on.
        EXPECT_NEAR(out[0][0], left[0], 1e-6);
        EXPECT_NEAR(out[0][1], left[1], 1e-6);
        EXPECT_LE(relativeError(out[0], left), kImpulseTolerance);
        if (tc.channels == 2) {
            EXPECT_LE(relativeError(out[1], right), kImpulseTolerance);
        }
        // Nothing after the response.
        for (size_t i = tc.length; i < out[0].size(); ++i)
            ASSERT_LE(std::fabs(out[0][i]), 1e-5 * std::fabs(left[0]) + 1e-6) << i;
    }
}

TEST(Convolver, SwitchingOffAndOnLeavesTheOutputUnchanged)
{
    const std::vector<float> h = decayingNoise(20000, 5);
    auto plain = makeConvolver();
    auto switched = makeConvolver();
    ASSERT_TRUE(load(*plain, h));
    ASSERT_TRUE(load(*switched, h));
    const std::vector<float> x = decayingNoise(40000, 6);
    std::vector<float> a(x.size()), b(x.size());
    for (size_t at = 0; at < x.size(); at += 500) {
        if (at % 2000 == 0) {
            switched->switchOff(true);
            switched->switchOff(false);
            switched->switchOnNow(true);
        }
        const float* in[] = {x.data() + at};
        float* outA[] = {a.data() + at};
        float* outB[] = {b.data() + at};
        plain->process(in, outA, 500);
        switched->process(in, outB, 500);
    }
    EXPECT_EQ(a, b);
}

TEST(Convolver, ProcessesInPlace)
{
    const std::vector<float> h = decayingNoise(9000, 7);
    auto separate = makeConvolver();
    auto inPlace = makeConvolver();
    ASSERT_TRUE(load(*separate, h));
    ASSERT_TRUE(load(*inPlace, h));
    std::vector<float> x = decayingNoise(20000, 8);
    const auto expected = run(*separate, {x}, 333);
    for (size_t at = 0; at < x.size(); at += 333) {
        const int n = int(std::min<size_t>(333, x.size() - at));
        const float* in[] = {x.data() + at};
        float* out[] = {x.data() + at};
        inPlace->process(in, out, n);
    }
    EXPECT_EQ(x, expected[0]);
}

TEST(Convolver, SilentBeforeLoadingAndAfterRelease)
{
    auto c = makeConvolver();
    auto out = run(*c, {decayingNoise(1000, 9)}, 64);
    EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return v == 0.0f; }));
    ASSERT_TRUE(load(*c, decayingNoise(1000, 10)));
    EXPECT_TRUE(c->ownsMemory());
    c->deinitialize();
    EXPECT_EQ(c->memory(), nullptr);
    EXPECT_FALSE(c->ownsMemory());
    out = run(*c, {decayingNoise(1000, 9)}, 64);
    EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return v == 0.0f; }));
}

TEST(Convolver, OneChannelFeedsBothOutputsOfATwoChannelSetUp)
{
    auto c = makeConvolver();
    c->prepare(48000.0f, 128, 2);
    ASSERT_TRUE(load(*c, decayingNoise(3000, 11)));
    const std::vector<float> x = decayingNoise(6000, 12);
    std::vector<float> left(x.size()), right(x.size(), 5.0f);
    for (size_t at = 0; at < x.size(); at += 128) {
        const float* in[] = {x.data() + at};
        float* out[] = {left.data() + at, right.data() + at};
        c->process(in, out, int(std::min<size_t>(128, x.size() - at)));
    }
    EXPECT_EQ(left, right);
}

TEST(Convolver, LoadingTheSameSchemeReusesTheBlock)
{
    auto c = makeConvolver();
    const std::vector<float> first = decayingNoise(5000, 13);
    const std::vector<float> second = decayingNoise(4900, 14); // the same row (64 x 10, 256 x 17)
    const std::vector<float> longer = decayingNoise(50000, 15);
    ASSERT_TRUE(load(*c, first));
    const void* block = c->memory();
    ASSERT_TRUE(load(*c, second));
    EXPECT_EQ(c->memory(), block);
    EXPECT_EQ(c->plannedScheme(), c->scheme());
    EXPECT_LE(relativeError(run(*c, {impulse(6000)}, 64)[0], second), kImpulseTolerance);
    ASSERT_TRUE(load(*c, longer));
    EXPECT_NE(c->memory(), block);
    EXPECT_TRUE(c->ownsMemory());
    EXPECT_LE(relativeError(run(*c, {impulse(51000)}, 64)[0], longer), kImpulseTolerance);
    // Re-initialising forgets the plan: the next load carves a new block.
    c->deinitialize();
    c->initialize();
    EXPECT_EQ(c->plannedScheme(), -1);
}

TEST(Convolver, BorrowsACallerBlockAndLeavesItAloneOnRelease)
{
    const std::vector<float> h = decayingNoise(12000, 16);
    const size_t bytes = size_t(Convolver::requiredMemoryBytes(int(h.size()), 2));
    void* block = nullptr;
    ASSERT_EQ(posix_memalign(&block, 64, bytes), 0);
    std::unique_ptr<void, decltype(&std::free)> owner(block, &std::free);
    auto c = makeConvolver();
    ASSERT_TRUE(load(*c, decayingNoise(1000, 17))); // an own block first: freed for the borrowed one
    ASSERT_TRUE(load(*c, h, &h, block));
    EXPECT_EQ(c->memory(), block);
    EXPECT_FALSE(c->ownsMemory());
    const auto out = run(*c, {impulse(13000), impulse(13000)}, 100);
    EXPECT_LE(relativeError(out[0], h), kImpulseTolerance);
    EXPECT_LE(relativeError(out[1], h), kImpulseTolerance);

    const std::vector<unsigned char> before(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + bytes);
    c->deinitialize();
    EXPECT_EQ(std::memcmp(before.data(), block, bytes), 0);
    c.reset();
    EXPECT_EQ(std::memcmp(before.data(), block, bytes), 0);
}

TEST(Convolver, BadArgumentsKeepThePreviousResponse)
{
    const std::vector<float> h = decayingNoise(2000, 18);
    auto c = makeConvolver();
    ASSERT_TRUE(load(*c, h));
    const int scheme = c->scheme();
    const void* block = c->memory();
    const float* one[] = {h.data(), nullptr};
    const float* none[] = {nullptr, nullptr};
    alignas(64) static unsigned char misaligned[256];
    EXPECT_FALSE(c->setImpulseResponse(one, 0, 2000));
    EXPECT_FALSE(c->setImpulseResponse(one, 3, 2000));
    EXPECT_FALSE(c->setImpulseResponse(one, 1, -1));
    EXPECT_FALSE(c->setImpulseResponse(nullptr, 1, 10));
    EXPECT_FALSE(c->setImpulseResponse(none, 1, 10));
    EXPECT_FALSE(c->setImpulseResponse(one, 2, 10)); // no second response
    EXPECT_FALSE(c->setImpulseResponse(one, 1, 10, misaligned + 4));
    EXPECT_EQ(c->scheme(), scheme);
    EXPECT_EQ(c->memory(), block);
    EXPECT_LE(relativeError(run(*c, {impulse(2100)}, 64)[0], h), kImpulseTolerance);
}

size_t addressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return size_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// In a child process: the address space is limited so that the block of a 19922944-sample
// response (about 600 MB) cannot be allocated.
bool failingLoadKeepsThePreviousResponse()
{
    const std::vector<float> h = decayingNoise(3000, 19);
    auto c = makeConvolver();
    if (!load(*c, h))
        return false;
    const int scheme = c->scheme();
    const void* block = c->memory();
    const size_t length = 19922944;
    // Zero pages: reserved, never touched.
    void* big = mmap(nullptr, length * sizeof(float), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (big == MAP_FAILED)
        return false;
    const rlimit limit{addressSpaceBytes() + (size_t(256) << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    const float* responses[] = {static_cast<const float*>(big)};
    if (c->setImpulseResponse(responses, 1, int(length)))
        return false;
    return c->scheme() == scheme && c->plannedScheme() == scheme && c->memory() == block
           && relativeError(run(*c, {impulse(3100)}, 64)[0], h) <= kImpulseTolerance;
}

TEST(ConvolverDeathTest, FailingAllocationReportsAndKeepsThePreviousResponse)
{
    EXPECT_EXIT(std::exit(failingLoadKeepsThePreviousResponse() ? 0 : 1), testing::ExitedWithCode(0), "");
}

} // namespace

// The spring reverb, mono and stereo: buffer sizes, stage delays and loop targets per rate and
// setting, the dry/wet balance, the decay rate of an impulse response against its Size, what
// each tone control does to the response, input mute, the fading switch, reset, and long runs
// at the rack's rates that must stay finite, decay to exact silence and never allocate.

#include "components/reverbs/SpringReverbMono.h"
#include "components/reverbs/SpringReverbStereo.h"
#include "platform/FloatMode.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using OVN::DSP::EffectBase;
using OVN::DSP::SpringReverbBase;
using OVN::DSP::SpringReverbMono;
using OVN::DSP::SpringReverbStereo;

namespace {

struct Settings {
    float size = 1.0f / 3.0f; // 1 s to -60 dB
    float mix = 1.0f;
    float length = 0.5f;
    float bass = 0.5f;
    float lowDamp = 0.0f;
    float highDamp = 0.0f;
};

template <int N>
void apply(SpringReverbBase<N>& reverb, const Settings& s)
{
    reverb.setParamReverbTime(s.size);
    reverb.setParamReverb(s.mix);
    reverb.setParamSpringLength(s.length);
    reverb.setParamBass(s.bass);
    reverb.setParamLowDamping(s.lowDamp);
    reverb.setParamHighDamping(s.highDamp);
}

// A reverb set up as its owner sets it up: initialised, prepared, set, switched on.
template <class Reverb>
struct Unit {
    explicit Unit(float rate, const Settings& settings = {}, int32_t block = 64) : rate(rate), block(block)
    {
        EXPECT_TRUE(reverb.initialize());
        reverb.prepare(rate, block, 2);
        apply(reverb, settings);
        reverb.switchOnNow(false);
        reverb.updateBlock();
    }
    float rate;
    int32_t block;
    Reverb reverb;
};

using Stereo = Unit<SpringReverbStereo>;
using Mono = Unit<SpringReverbMono>;

// Stereo in place, in blocks, the ramp step after each block.
void run(Stereo& unit, std::vector<float>& left, std::vector<float>& right)
{
    for (size_t pos = 0; pos < left.size(); pos += static_cast<size_t>(unit.block)) {
        const auto frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(unit.block), left.size() - pos));
        float* io[2] = {left.data() + pos, right.data() + pos};
        unit.reverb.process(io, io, frames);
        unit.reverb.updateBlock();
    }
}

// The left response of the stereo reverb to a unit impulse on the left input.
std::vector<float> impulseResponse(float rate, const Settings& settings, float seconds)
{
    Stereo unit(rate, settings);
    std::vector<float> left(static_cast<size_t>(seconds * rate), 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    run(unit, left, right);
    return left;
}

double energy(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        sum += double(v[i]) * v[i];
    return sum;
}

// Seconds to fall by 60 dB, from the slope of the backward-integrated energy between -5 and
// -25 dB.
double decayTime(const std::vector<float>& response, float rate)
{
    std::vector<double> remaining(response.size() + 1, 0.0);
    for (size_t i = response.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + double(response[i]) * response[i];
    const auto at = [&](double db) {
        size_t i = 0;
        while (i < response.size() && 10.0 * std::log10(remaining[i] / remaining[0]) > db)
            ++i;
        return double(i) / rate;
    };
    return 60.0 / 20.0 * (at(-25.0) - at(-5.0));
}

// Energy below about 150 Hz and above about 4 kHz (one-pole splits).
struct Bands {
    double low = 0.0, high = 0.0;
};
Bands bands(const std::vector<float>& v, float rate)
{
    const double lowCoef = 1.0 - std::exp(-2.0 * M_PI * 150.0 / rate);
    const double highCoef = 1.0 - std::exp(-2.0 * M_PI * 4000.0 / rate);
    double lowState = 0.0, highState = 0.0;
    Bands b;
    for (float x : v) {
        lowState += lowCoef * (x - lowState);
        highState += highCoef * (x - highState);
        b.low += lowState * lowState;
        b.high += (x - highState) * (x - highState);
    }
    return b;
}

size_t firstArrival(const std::vector<float>& v, float threshold)
{
    for (size_t i = 1; i < v.size(); ++i)
        if (std::fabs(v[i]) > threshold)
            return i;
    return v.size();
}

bool finite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

TEST(SpringReverb, BufferSizesAndStageDelaysFollowTheRate)
{
    struct Case {
        float rate;
        int32_t allpassSize, delaySize;
    };
    const Case cases[] = {
        {44100.0f, 256, 4096}, {48000.0f, 256, 4096}, {88200.0f, 512, 8192}, {96000.0f, 512, 8192}, {176400.0f, 1024, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Stereo stereo(c.rate);
        Mono mono(c.rate);
        EXPECT_EQ(stereo.reverb.allpassSize(), c.allpassSize);
        EXPECT_EQ(stereo.reverb.delaySize(), c.delaySize);
        EXPECT_EQ(mono.reverb.allpassSize(), c.allpassSize);
        EXPECT_EQ(mono.reverb.delaySize(), c.delaySize);
        for (int j = 0; j < 4; ++j)
            for (int stage = 0; stage < 8; ++stage)
                EXPECT_LT(stereo.reverb.stageDelay(j, stage), float(c.allpassSize - 1));
    }
    Stereo stereo(88200.0f);
    EXPECT_NEAR(stereo.reverb.stageDelay(0, 0), 101.43f, 0.01f);
    EXPECT_NEAR(stereo.reverb.stageDelay(1, 7), 321.02f, 0.02f);
    EXPECT_NEAR(stereo.reverb.stageDelay(2, 0), 101.43f, 0.01f);
    EXPECT_NEAR(stereo.reverb.stageDelay(3, 7), 321.02f, 0.02f);
    // Band-reject centres at MIDI notes 120 and 116.
    EXPECT_NEAR(stereo.reverb.notchFrequencyCoefficient(0), 2.0f * 8372.02f / 88200.0f, 1e-4f);
    EXPECT_NEAR(stereo.reverb.notchFrequencyCoefficient(1), 2.0f * 6644.88f / 88200.0f, 1e-4f);
    EXPECT_NEAR(stereo.reverb.notchDampingCoefficient(0), 0.2f, 1e-6f);
}

TEST(SpringReverb, LoopLengthAndDecayTargetsFollowLengthAndSize)
{
    constexpr int L = SpringReverbStereo::kLengthLane, D = SpringReverbStereo::kDecayLane;
    struct Case {
        float length, size;
        float loopSamples[4];
        float decayDb[4]; // per pass
    };
    const Case cases[] = {
        // 1 ms base length: each line holds trunc(88.2 x 0.5 x factor) samples.
        {0.0f, 0.0f, {44, 56, 44, 56}, {-0.6f, -0.774f, -0.606f, -0.768f}},
        // 110 ms at Size 0 (0.1 s to -60 dB): 66 dB per pass of the 110 ms loop.
        {1.0f, 0.0f, {4851, 6257, 4899, 6209}, {-66.0f, -85.14f, -66.66f, -84.48f}},
        // At Size 1 (100 s) about -0.0006 dB per millisecond of loop.
        {1.0f, 1.0f, {4851, 6257, 4899, 6209}, {-0.066f, -0.08514f, -0.06666f, -0.08448f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Settings s;
        s.length = c.length;
        s.size = c.size;
        Stereo unit(88200.0f, s);
        const auto& ramp = unit.reverb.ramp();
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(ramp.current[L + j], c.loopSamples[j]) << j;
            EXPECT_NEAR(20.0f * std::log10(ramp.current[D + j]), c.decayDb[j], std::fabs(c.decayDb[j]) * 5e-3f + 3e-4f) << j;
        }
    }
    // The mono reverb has springs 1 and 2 only.
    Settings s;
    s.length = 0.0f;
    Mono mono(88200.0f, s);
    EXPECT_EQ(mono.reverb.ramp().current[L], 44.0f);
    EXPECT_EQ(mono.reverb.ramp().current[L + 1], 56.0f);
    EXPECT_EQ(mono.reverb.ramp().current[L + 2], 0.0f);
}

TEST(SpringReverb, MixBalancesDryAndSprings)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(24000);
    for (float& x : input)
        x = noise(random);
    const std::vector<float> silence(input.size(), 0.0f);

    auto stereo = [&](float mix) {
        Settings s;
        s.mix = mix;
        Stereo unit(48000.0f, s);
        std::vector<float> left = input, right = silence;
        run(unit, left, right);
        return left;
    };
    // Mix 0: the input unchanged.
    EXPECT_EQ(stereo(0.0f), input);
    // Mix 1: the springs alone, as the mono reverb (springs 1 and 2) renders them.
    const std::vector<float> wet = stereo(1.0f);
    Mono mono(48000.0f);
    std::vector<float> monoWet(input.size());
    for (size_t pos = 0; pos < input.size(); pos += 64) {
        mono.reverb.process(input.data() + pos, monoWet.data() + pos, 64);
        mono.reverb.updateBlock();
    }
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < input.size(); ++i) {
        error += std::pow(double(wet[i]) - monoWet[i], 2.0);
        power += double(monoWet[i]) * monoWet[i];
    }
    ASSERT_GT(power, 1e-3);
    EXPECT_LT(error / power, 1e-10);
    // Mix 0.5: wet gain 0.25, dry gain 0.75.
    const std::vector<float> half = stereo(0.5f);
    for (size_t i = 0; i < input.size(); i += 97)
        EXPECT_NEAR(half[i], 0.75f * input[i] + 0.25f * wet[i], 1e-5f) << i;
}

TEST(SpringReverb, TheImpulseResponseDecaysAtTheRateSizeSets)
{
    // Size v: -60 dB after 10^(3v - 1) s of nominal loop; the allpass cascade lengthens each
    // pass beyond the nominal loop, so the tail outlasts the nominal time by up to about two.
    struct Case {
        float size;
        double nominalSeconds;
    };
    const Case cases[] = {{0.0f, 0.1}, {1.0f / 3.0f, 1.0}, {0.5f, 3.16}};
    double previous = 0.0, previousNominal = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Settings s;
        s.size = c.size;
        s.length = 0.1f; // loops of 12 to 16 ms: many passes per decay
        const double window = std::max(0.2 * c.nominalSeconds, 0.15);
        const std::vector<float> response = impulseResponse(48000.0f, s, float(std::max(2.5 * c.nominalSeconds, 5.0 * window) + 0.3));
        ASSERT_TRUE(finite(response));
        const double t60 = decayTime(response, 48000.0f);
        EXPECT_GT(t60, 0.9 * c.nominalSeconds);
        EXPECT_LT(t60, 2.2 * c.nominalSeconds);
        if (previous > 0.0) {
            EXPECT_NEAR(t60 / previous, c.nominalSeconds / previousNominal, 0.3 * c.nominalSeconds / previousNominal)
                << "the decay time follows Size";
        }
        previous = t60;
        previousNominal = c.nominalSeconds;
        // Each further stretch of the tail is quieter than the one before.
        const auto frames = static_cast<size_t>(window * 48000.0);
        for (size_t w = 1; w <= 3; ++w)
            EXPECT_LT(energy(response, (w + 1) * frames, (w + 2) * frames), energy(response, w * frames, (w + 1) * frames)) << w;
    }
}

TEST(SpringReverb, ToneControlsShapeTheResponse)
{
    constexpr float kRate = 48000.0f;
    const Settings base;
    const Bands reference = bands(impulseResponse(kRate, base, 1.0f), kRate);
    auto with = [&](auto edit) {
        Settings s = base;
        edit(s);
        return bands(impulseResponse(kRate, s, 1.0f), kRate);
    };
    // Bass lowers the input high-pass: more lows.
    EXPECT_GT(with([](Settings& s) { s.bass = 1.0f; }).low, 2.0 * reference.low);
    EXPECT_LT(with([](Settings& s) { s.bass = 0.0f; }).low, 0.5 * reference.low);
    // Low Damp raises the loop's high-pass: fewer lows.
    EXPECT_LT(with([](Settings& s) { s.lowDamp = 1.0f; }).low, 0.5 * reference.low);
    // High Damp lowers the loop's low-pass: fewer highs.
    EXPECT_LT(with([](Settings& s) { s.highDamp = 1.0f; }).high, 0.5 * reference.high);

    // A longer spring answers later.
    Settings shortSpring = base, longSpring = base;
    shortSpring.length = 0.0f;
    longSpring.length = 1.0f;
    const size_t early = firstArrival(impulseResponse(kRate, shortSpring, 0.3f), 1e-4f);
    const size_t late = firstArrival(impulseResponse(kRate, longSpring, 0.3f), 1e-4f);
    EXPECT_LT(early, static_cast<size_t>(0.01 * kRate));
    EXPECT_GT(late, static_cast<size_t>(0.05 * kRate)) << "half of the 110 ms loop first";
}

TEST(SpringReverb, InputMuteFadesTheInputWhileTheTailRingsOn)
{
    Settings s;
    s.size = 0.5f;
    Stereo unit(48000.0f, s);
    const int32_t rampBlocks = unit.reverb.ramp().lengthBlocks();
    ASSERT_EQ(rampBlocks, 15);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> left(9600), right(9600);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = noise(random);
    run(unit, left, right);

    unit.reverb.setParamInputMute(true);
    EXPECT_TRUE(unit.reverb.inputMuted());
    std::vector<float> gains;
    for (int b = 0; b <= rampBlocks; ++b) {
        std::vector<float> l(64, 0.3f), r(64, 0.3f);
        run(unit, l, r);
        gains.push_back(unit.reverb.ramp().current[SpringReverbStereo::kInputGainLane]);
    }
    EXPECT_GT(gains[rampBlocks / 2], 0.2f);
    EXPECT_LT(gains[rampBlocks / 2], 0.8f);
    EXPECT_EQ(gains.back(), 0.0f);

    // Muted: the tail rings on, the same whatever the input now is.
    Stereo other(48000.0f, s);
    // Two copies of the state: run the same history through a second unit.
    std::vector<float> l2(9600), r2(9600);
    std::mt19937 random2(5);
    for (size_t i = 0; i < l2.size(); ++i)
        l2[i] = r2[i] = noise(random2);
    run(other, l2, r2);
    other.reverb.setParamInputMute(true);
    for (int b = 0; b <= rampBlocks; ++b) {
        std::vector<float> l(64, 0.3f), r(64, 0.3f);
        run(other, l, r);
    }
    std::vector<float> loud(4800), quietL(4800, 0.0f), quietR(4800, 0.0f);
    for (float& x : loud)
        x = noise(random);
    std::vector<float> loudL = loud, loudR = loud;
    run(unit, loudL, loudR);
    run(other, quietL, quietR);
    double tail = 0.0;
    for (size_t i = 0; i < loud.size(); ++i) {
        // Mix 1: the output is the springs alone, so the input does not show.
        EXPECT_NEAR(loudL[i], quietL[i], 1e-5f) << i;
        tail += double(quietL[i]) * quietL[i];
    }
    EXPECT_GT(tail, 1e-3) << "the tail keeps ringing";
}

TEST(SpringReverb, AFadingSwitchOffHoldsTheTailForTheNextSwitchOn)
{
    Stereo unit(48000.0f);
    std::vector<float> left(4800, 0.0f), right(4800, 0.0f);
    left[0] = right[0] = 1.0f;
    run(unit, left, right);

    unit.reverb.switchOff(true);
    EXPECT_EQ(unit.reverb.switchState(), EffectBase::kSwitchingOff);
    int blocks = 0;
    while (unit.reverb.switchState() == EffectBase::kSwitchingOff && blocks < 100) {
        std::vector<float> l(64, 0.0f), r(64, 0.0f);
        run(unit, l, r);
        ++blocks;
    }
    // One block takes the request over, then the ramp runs its length.
    EXPECT_EQ(blocks, unit.reverb.ramp().lengthBlocks() + 1);
    EXPECT_EQ(unit.reverb.ramp().current[SpringReverbStereo::kWetGainLane], 0.0f);
    EXPECT_EQ(unit.reverb.ramp().current[SpringReverbStereo::kInputGainLane], 0.0f);

    // Switched on again, the held tail fades back in.
    unit.reverb.switchOnNow(true);
    std::vector<float> l(64 * 20, 0.0f), r(64 * 20, 0.0f);
    run(unit, l, r);
    EXPECT_FLOAT_EQ(unit.reverb.ramp().current[SpringReverbStereo::kWetGainLane], 1.0f);
    EXPECT_GT(energy(l, 64 * 16, l.size()), 0.0);
    EXPECT_LT(std::fabs(l[0]), std::fabs(*std::max_element(l.begin(), l.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); })));
}

TEST(SpringReverb, PreparingAgainAtTheSameRateOnlyResets)
{
    Stereo unit(48000.0f);
    const float delay = unit.reverb.stageDelay(1, 5);
    auto impulse = [&] {
        std::vector<float> left(9600, 0.0f), right(9600, 0.0f);
        left[0] = 1.0f;
        run(unit, left, right);
        return left;
    };
    const std::vector<float> first = impulse();
    unit.reverb.prepare(48000.0f, 64, 2);
    EXPECT_EQ(unit.reverb.stageDelay(1, 5), delay);
    EXPECT_EQ(impulse(), first) << "the reset emptied every line";
}

TEST(SpringReverb, RampLengthIsTwentyMillisecondsOfBlocksAndAtLeastOne)
{
    struct Case {
        float rate;
        int32_t block, blocks;
    };
    const Case cases[] = {{88200.0f, 2048, 1}, {88200.0f, 1024, 2}, {48000.0f, 64, 15}, {44100.0f, 32, 28}, {96000.0f, 4096, 1}};
    for (const Case& c : cases) {
        Stereo unit(c.rate, {}, c.block);
        EXPECT_EQ(unit.reverb.ramp().lengthBlocks(), c.blocks) << c.rate << " " << c.block;
    }
}

TEST(SpringReverb, LongRunsAtTheRackRatesStayFiniteDecayToSilenceAndNeverAllocate)
{
    // Corners of the controls, at the longest decay and at the shortest.
    Settings corners[6];
    corners[0] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    corners[1] = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    corners[2] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    corners[3] = {1.0f, 0.5f, 0.3f, 0.5f, 1.0f, 1.0f};
    corners[4] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    corners[5] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const Settings& s : corners) {
            SCOPED_TRACE(testing::Message() << rate << " size " << s.size << " length " << s.length << " bass " << s.bass
                                            << " low " << s.lowDamp << " high " << s.highDamp);
            Stereo unit(rate, s, 128);
            const auto second = static_cast<size_t>(rate);
            const size_t total = 12 * second;
            std::vector<float> left(total, 0.0f), right(total, 0.0f);
            std::mt19937 random(1);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            for (size_t i = 0; i < 2 * second; ++i) {
                left[i] = noise(random);
                right[i] = noise(random);
            }
            long allocations = -1;
            std::thread audio([&] {
                OVN::GP::setProcessingFloatMode();
                vt_test::AllocationScope scope;
                // Automation on the audio thread allocates nothing either.
                apply(unit.reverb, s);
                unit.reverb.setParamInputMute(false);
                run(unit, left, right);
                allocations = scope.allocations();
            });
            audio.join();
            EXPECT_EQ(allocations, 0);
            ASSERT_TRUE(finite(left) && finite(right));
            float loudest = 0.0f;
            for (size_t i = 0; i < total; ++i)
                loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
            EXPECT_LT(loudest, 20.0f);
            const double afterInput = energy(left, 2 * second, 3 * second) + energy(right, 2 * second, 3 * second);
            const double last = energy(left, total - second, total) + energy(right, total - second, total);
            EXPECT_LT(last, afterInput) << "the tail decays";
            if (s.size == 0.0f) {
                // The shortest decay: ten seconds later the tail lies more than 600 dB down
                // (what the flush of tiny results leaves behind stays there, as normal numbers).
                float tail = 0.0f;
                for (size_t i = total - second; i < total; ++i)
                    tail = std::max({tail, std::fabs(left[i]), std::fabs(right[i])});
                EXPECT_LT(tail, 1e-30f);
            }
        }
    }
}

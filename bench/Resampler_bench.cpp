// The sample-rate converter against libsoxr, streaming stereo float blocks of 512 input frames
// through the same rate pairs. soxr runs at its quick (cubic), low and medium qualities; ours
// at its one filter design per rate pair (quality 2 for the arbitrary ratios). After the runs
// a table gives soxr's time per block divided by ours (above 1: ours is faster).

#include "dsp/resampler/Resampler.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBlock = 512;

struct RatePair {
    float in;
    float out;
};

const RatePair kPairs[] = {
    {44100, 88200}, {88200, 44100}, {44100, 176400}, {176400, 44100},
    {44100, 48000}, {48000, 44100}, {96000, 88200},
};

struct SoxrQuality {
    const char* name;
    unsigned long recipe;
};

const SoxrQuality kSoxrQualities[] = {{"QQ", SOXR_QQ}, {"LQ", SOXR_LQ}, {"MQ", SOXR_MQ}};

std::vector<float> sine(double frequency, double rate, uint32_t frames)
{
    std::vector<float> s(frames);
    for (uint32_t n = 0; n < frames; ++n)
        s[n] = static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * frequency * n / rate));
    return s;
}

std::string pairName(const RatePair& p)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.0f->%.0f", p.in, p.out);
    return text;
}

void ours(benchmark::State& state, RatePair pair)
{
    OVN::DSP::Resampler converter;
    converter.setup(pair.in, pair.out, kChannels, 2);
    const std::vector<float> left = sine(997, pair.in, kBlock), right = sine(1511, pair.in, kBlock);
    const uint32_t most = static_cast<uint32_t>(std::ceil(kBlock * pair.out / pair.in)) + 2;
    std::vector<float> outLeft(most), outRight(most);
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    for (auto _ : state) {
        const uint32_t frames = converter.outputFramesFor(kBlock);
        converter.process(in, kBlock, out, frames, kChannels);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
}

void theirs(benchmark::State& state, RatePair pair, SoxrQuality quality)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t spec = soxr_quality_spec(quality.recipe, 0);
    soxr_error_t error = nullptr;
    soxr_t converter = soxr_create(pair.in, pair.out, kChannels, &error, &io, &spec, nullptr);
    if (error != nullptr) {
        state.SkipWithError(error);
        return;
    }
    const std::vector<float> left = sine(997, pair.in, kBlock), right = sine(1511, pair.in, kBlock);
    // Room for what soxr may release at once after buffering.
    const size_t most = static_cast<size_t>(std::ceil(kBlock * pair.out / pair.in)) * 4 + 64;
    std::vector<float> outLeft(most), outRight(most);
    const void* in[] = {left.data(), right.data()};
    void* out[] = {outLeft.data(), outRight.data()};
    for (auto _ : state) {
        size_t used = 0, produced = 0;
        soxr_process(converter, in, kBlock, &used, out, most, &produced);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    soxr_delete(converter);
}

// Keeps each run's time per iteration for the closing table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.error_occurred == false)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const RatePair& pair : kPairs) {
        benchmark::RegisterBenchmark(("ours/" + pairName(pair)).c_str(), ours, pair);
        for (const SoxrQuality& quality : kSoxrQualities)
            benchmark::RegisterBenchmark(("soxr_" + std::string(quality.name) + "/" + pairName(pair)).c_str(), theirs,
                                         pair, quality);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nsoxr time / our time per block of %u stereo frames (above 1: ours is faster)\n", kBlock);
    std::printf("%-16s", "rates");
    for (const SoxrQuality& quality : kSoxrQualities)
        std::printf("%10s", quality.name);
    std::printf("\n");
    for (const RatePair& pair : kPairs) {
        const auto mine = reporter.times.find("ours/" + pairName(pair));
        if (mine == reporter.times.end() || mine->second <= 0)
            continue;
        std::printf("%-16s", pairName(pair).c_str());
        for (const SoxrQuality& quality : kSoxrQualities) {
            const auto theirs = reporter.times.find("soxr_" + std::string(quality.name) + "/" + pairName(pair));
            if (theirs == reporter.times.end())
                std::printf("%10s", "-");
            else
                std::printf("%10.2f", theirs->second / mine->second);
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}

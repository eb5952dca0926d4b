// Amplifier models: cost of one internal sample (four per host sample) of each model, run
// through its block function at 48 kHz in 128-frame blocks, with a guitar-like input.

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"
#include "platform/FloatMode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr float kRate = 48000.0f;

template <class Model>
void perInternalSample(benchmark::State& state)
{
    OVN::GP::setProcessingFloatMode();
    auto model = std::make_unique<Model>();
    model->initialize();
    model->prepare(kRate, kBlock, 2);
    model->switchOnNow(false);
    std::vector<float> source(kBlock * 64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.4f * std::sin(0.0145f * static_cast<float>(i)) * std::exp(-0.0004f * static_cast<float>(i % 4096));
    std::vector<float> l(kBlock), r(kBlock);
    size_t offset = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = source[offset + static_cast<size_t>(i)];
        offset = (offset + kBlock) % source.size();
        float* pair[2] = {l.data(), r.data()};
        model->processBlock(pair, pair, kBlock);
        model->updateControl();
        benchmark::DoNotOptimize(l.data());
    }
    // Items are internal samples: four per host frame.
    state.SetItemsProcessed(state.iterations() * kBlock * 4);
    state.counters["ns_per_internal_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_seconds_per_audio_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(perInternalSample<OVN::DSP::VltrChimeCombo>)->Name("ChimeCombo/perInternalSample");
BENCHMARK(perInternalSample<OVN::DSP::VltrVorarOze>)->Name("VorarOze/perInternalSample");

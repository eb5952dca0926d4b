// One host block through the plug-in interface into the instrument engine and its empty
// audio rack: at the rack's own rate (96 kHz, no conversion), and from a 48 kHz host through
// the converters (the rack at 96 kHz). Beside it, the converter pair alone and libsoxr
// converting the same block up and down at the same ratio. Reports the times per block and
// the ratios converter / soxr and instrument / soxr.

#include "dsp/resampler/Resampler.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/SyncedClock.h"
#include "engine/ab/TransportInfo.h"
#include "engine/instrument/VellatoneInstrument.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace OVN::AB;

constexpr uint32_t kChannels = 2;
constexpr uint32_t kHostRate = 48000;
constexpr uint32_t kRackRate = 96000;
constexpr int32_t kConverterQuality = 2;

class Host : public InterfaceBase {
public:
    Host() : InterfaceBase(kChannels, kChannels) { setClock(std::make_shared<SyncedClock>(this, 120.0f)); }
    void render(float* const* in, float* const* out, uint32_t frames)
    {
        if (!tryEnter())
            return;
        hostInputSet()->bindHost(in, kChannels, frames, true);
        hostOutputSet()->bindHost(out, kChannels, frames, false);
        TransportInfo transport;
        clock()->update(transport, frames, false);
        clock()->generateEvents(events(), featureMask());
        takeQueuedEvents();
        processBlock();
        leave();
    }
    void handleMidiMessage(const TimedEvent&) override {}
    void touchParameter(uint32_t, int32_t) override {}
    void reportParameterValue(uint32_t, float) override {}
    void releaseParameter(uint32_t, int32_t) override {}
    void updateParameterValue(uint32_t, float) override {}
    void reportAllParameters() override {}
    void parametersChanged() override {}
    void reportLatency() override {}
    void updateTransport(TransportInfo&) override {}
};

struct Planar {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    Planar(uint32_t count, size_t frames) : channels(count, std::vector<float>(frames))
    {
        for (auto& channel : channels)
            pointers.push_back(channel.data());
    }
};

void fillSine(Planar& in, uint32_t frames)
{
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < kChannels; ++c)
            in.channels[c][f] = 0.5f * std::sin(0.03f * float(f) * float(c + 1));
}

std::unique_ptr<Host> startedHost(uint32_t rate)
{
    auto host = std::make_unique<Host>();
    host->attachInstrument(std::make_unique<OVN::VLTR::AUDIO::VellatoneInstrument>(static_cast<InterfaceBase*>(host.get())));
    host->start();
    host->setHostSampleRate(rate);
    return host;
}

soxr_t makeSoxr(double from, double to, unsigned long quality)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t spec = soxr_quality_spec(quality, 0);
    soxr_error_t error = nullptr;
    return soxr_create(from, to, kChannels, &error, &io, &spec, nullptr);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InstrumentBlock(benchmark::State& state)
{
    const uint32_t frames = uint32_t(state.range(0));
    const unsigned long quality = state.range(1) == 0 ? SOXR_LQ : SOXR_HQ;

    std::unique_ptr<Host> direct = startedHost(kRackRate);
    std::unique_ptr<Host> converted = startedHost(kHostRate);
    Planar in(kChannels, frames), out(kChannels, frames);
    fillSine(in, frames);

    // The converter pair alone, as the interface sets it up.
    OVN::DSP::Resampler up, down;
    up.setup(float(kHostRate), float(kRackRate), kChannels, kConverterQuality);
    down.setup(float(kRackRate), float(kHostRate), kChannels, kConverterQuality);
    Planar rack(kChannels, size_t(frames) * 2 + 64), back(kChannels, frames);

    soxr_t soxrUp = makeSoxr(kHostRate, kRackRate, quality);
    soxr_t soxrDown = makeSoxr(kRackRate, kHostRate, quality);
    Planar soxrRack(kChannels, size_t(frames) * 2 + 64), soxrBack(kChannels, frames + 64);
    std::vector<const float*> soxrIn(in.pointers.begin(), in.pointers.end());
    std::vector<const float*> soxrRackIn(soxrRack.pointers.begin(), soxrRack.pointers.end());

    double directSeconds = 0.0, convertedSeconds = 0.0, converterSeconds = 0.0, soxrSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        direct->render(in.pointers.data(), out.pointers.data(), frames);
        benchmark::DoNotOptimize(out.channels[0].data());
        directSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        converted->render(in.pointers.data(), out.pointers.data(), frames);
        benchmark::DoNotOptimize(out.channels[0].data());
        convertedSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        const uint32_t internal = up.outputFramesFor(frames);
        up.process(in.pointers.data(), frames, rack.pointers.data(), internal, kChannels);
        down.process(rack.pointers.data(), internal, back.pointers.data(), down.outputFramesFor(internal), kChannels);
        benchmark::DoNotOptimize(back.channels[0].data());
        converterSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        size_t used = 0, made = 0, backMade = 0;
        soxr_process(soxrUp, soxrIn.data(), frames, &used, soxrRack.pointers.data(), size_t(frames) * 2 + 64, &made);
        soxr_process(soxrDown, soxrRackIn.data(), made, &used, soxrBack.pointers.data(), frames + 64, &backMade);
        benchmark::DoNotOptimize(soxrBack.channels[0].data());
        const double soxrBlock = secondsSince(start);
        soxrSeconds += soxrBlock;
        state.SetIterationTime(soxrBlock);
    }
    soxr_delete(soxrUp);
    soxr_delete(soxrDown);
    const double blocks = double(state.iterations());
    state.counters["rack96k_us"] = 1e6 * directSeconds / blocks;
    state.counters["instrument48k_us"] = 1e6 * convertedSeconds / blocks;
    state.counters["converter_us"] = 1e6 * converterSeconds / blocks;
    state.counters["soxr_us"] = 1e6 * soxrSeconds / blocks;
    state.counters["converter/soxr"] = soxrSeconds > 0.0 ? converterSeconds / soxrSeconds : 0.0;
    state.counters["instrument/soxr"] = soxrSeconds > 0.0 ? convertedSeconds / soxrSeconds : 0.0;
}

// Host block sizes, and soxr at low (0) and high (1) quality.
BENCHMARK(BM_InstrumentBlock)->ArgsProduct({{64, 256, 1024}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

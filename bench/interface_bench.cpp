// One host block through the plug-in interface with an instrument that passes its input
// through at twice the host rate, beside libsoxr converting the same block up and down at the
// same ratio. Reports both times per block and their ratio (interface / soxr).
#include "engine/ab/IInstrument.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/SyncedClock.h"
#include "engine/ab/TransportInfo.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace OVN::AB;

constexpr uint32_t kChannels = 2;
constexpr double kHostRate = 44100.0;
constexpr double kInternalRate = 88200.0;

// The empty rack: input to output at the internal rate.
class PassThrough : public IInstrument {
public:
    using IInstrument::IInstrument;
    void process(uint32_t frames) override {
        for (size_t b = 0; b < m_outputs.size() && b < m_inputs.size(); ++b)
            for (uint32_t c = 0; c < m_outputs[b].channelCount(); ++c)
                if (m_outputs[b].channel(c) != nullptr && m_inputs[b].channel(c) != nullptr)
                    std::memcpy(m_outputs[b].channel(c), m_inputs[b].channel(c), frames * sizeof(float));
    }
    void audioStarted() override {}
    void channelEnableChanged(uint32_t, int32_t, bool) override {}
    void setSampleRate(uint32_t rate) override {
        if (rate < 88200 && m_interface != nullptr)
            m_interface->setConversionRatio(1, 2);
    }
    void reset() override {}
};

class Host : public InterfaceBase {
public:
    Host() : InterfaceBase(kChannels, kChannels) { setClock(std::make_shared<SyncedClock>(this, 120.0f)); }
    void render(float* const* in, float* const* out, uint32_t frames) {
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
    Planar(uint32_t count, size_t frames) : channels(count, std::vector<float>(frames)) {
        for (auto& channel : channels)
            pointers.push_back(channel.data());
    }
};

soxr_t makeSoxr(double from, double to, unsigned long quality) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t spec = soxr_quality_spec(quality, 0);
    soxr_error_t error = nullptr;
    return soxr_create(from, to, kChannels, &error, &io, &spec, nullptr);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InterfaceBesideSoxr(benchmark::State& state) {
    const uint32_t frames = uint32_t(state.range(0));
    const unsigned long quality = state.range(1) == 0 ? SOXR_LQ : SOXR_HQ;

    Host host;
    host.attachInstrument(std::make_unique<PassThrough>(&host, 0));
    host.start();
    host.setHostSampleRate(uint32_t(kHostRate));
    Planar in(kChannels, frames), out(kChannels, frames);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < kChannels; ++c)
            in.channels[c][f] = 0.5f * std::sin(0.03f * float(f) * float(c + 1));

    soxr_t up = makeSoxr(kHostRate, kInternalRate, quality);
    soxr_t down = makeSoxr(kInternalRate, kHostRate, quality);
    std::vector<float> hostInterleaved(size_t(frames) * kChannels);
    std::vector<float> internalInterleaved(size_t(frames) * 2 * kChannels + 64);
    std::vector<float> back(size_t(frames) * kChannels + 64);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < kChannels; ++c)
            hostInterleaved[size_t(f) * kChannels + c] = in.channels[c][f];

    double interfaceSeconds = 0.0;
    double soxrSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        host.render(in.pointers.data(), out.pointers.data(), frames);
        benchmark::DoNotOptimize(out.channels[0].data());
        interfaceSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        size_t used = 0;
        size_t made = 0;
        soxr_process(up, hostInterleaved.data(), frames, &used, internalInterleaved.data(), frames * 2, &made);
        size_t backMade = 0;
        soxr_process(down, internalInterleaved.data(), made, &used, back.data(), frames, &backMade);
        benchmark::DoNotOptimize(back.data());
        soxrSeconds += secondsSince(start);
        state.SetIterationTime(secondsSince(start));
    }
    soxr_delete(up);
    soxr_delete(down);
    const double blocks = double(state.iterations());
    state.counters["interface_us"] = 1e6 * interfaceSeconds / blocks;
    state.counters["soxr_us"] = 1e6 * soxrSeconds / blocks;
    state.counters["ratio"] = soxrSeconds > 0.0 ? interfaceSeconds / soxrSeconds : 0.0;
    state.counters["realtime_x"] = interfaceSeconds > 0.0 ? blocks * frames / kHostRate / interfaceSeconds : 0.0;
}

// Block sizes, and soxr at low (0) and high (1) quality.
BENCHMARK(BM_InterfaceBesideSoxr)
    ->ArgsProduct({{64, 256, 1024}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

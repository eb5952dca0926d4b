// Amplifier models at their oversampled rate: the time of one internal sample (four per host
// frame) of each model alone and inside the stereo wrapper the amplifier units run (mono: one
// model; stereo: two models plus the routing copies), at 48 kHz and 96 kHz in 128-frame
// blocks, fed with plucked-string notes. Each configuration runs three spans of 2^16 host
// frames after a warm-up and keeps the fastest span, so the figure is the model's cost
// rather than a moment the machine took the processor away. Prints one table; takes no
// arguments.

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"
#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "platform/FloatMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kBlock = 128;
constexpr int kOversampling = 4;
constexpr long kWarmUpFrames = 1 << 14;
constexpr long kSpanFrames = 1 << 16;
constexpr int kSpans = 3;
constexpr float kRates[] = {48000.0f, 96000.0f};

// Decaying harmonics, a new note every half second.
std::vector<float> plucks(float rate)
{
    std::vector<float> out(static_cast<size_t>(rate), 0.0f);
    const double notes[] = {82.41, 110.0};
    const size_t noteFrames = out.size() / 2;
    for (size_t n = 0; n < 2; ++n)
        for (int h = 1; h * notes[n] < 8000.0; ++h)
            for (size_t i = 0; i < noteFrames; ++i) {
                const double t = static_cast<double>(i) / rate;
                out[n * noteFrames + i] += static_cast<float>(0.3 / h * std::exp(-t * (0.8 + 0.4 * h))
                                                              * std::sin(2.0 * M_PI * h * notes[n] * t));
            }
    return out;
}

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs frames host frames through run(channels, frames) block by block; seconds taken.
template <class Run>
double span(const std::vector<float>& source, long frames, std::vector<std::vector<float>>& buffers, Run run)
{
    float* channels[4] = {buffers[0].data(), buffers[1].data(), buffers[2].data(), buffers[3].data()};
    size_t offset = 0;
    const double start = nowSeconds();
    for (long done = 0; done < frames; done += kBlock) {
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, channels[0]);
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, channels[1]);
        offset = (offset + kBlock) % (source.size() - kBlock);
        run(channels);
    }
    return nowSeconds() - start;
}

// Nanoseconds per internal sample of one model: the fastest of the spans.
template <class Run>
double nsPerInternalSample(const std::vector<float>& source, Run run)
{
    std::vector<std::vector<float>> buffers(4, std::vector<float>(kBlock, 0.0f));
    span(source, kWarmUpFrames, buffers, run);
    double best = 1e30;
    for (int s = 0; s < kSpans; ++s)
        best = std::min(best, span(source, kSpanFrames, buffers, run));
    return best * 1e9 / (static_cast<double>(kSpanFrames) * kOversampling);
}

template <class Model>
void measure(const char* name, float rate)
{
    const std::vector<float> source = plucks(rate);

    auto model = std::make_unique<Model>();
    model->initialize();
    model->prepare(rate, kBlock, 1);
    model->switchOnNow(false);
    const double alone = nsPerInternalSample(source, [&](float* const* c) {
        model->processBlock(c, c, kBlock);
        model->updateControl();
    });

    using Wrapper = OVN::DSP::EffectBaseStereo<Model>;
    double wrapped[2] = {0.0, 0.0};
    for (int stereo = 0; stereo < 2; ++stereo) {
        auto wrapper = std::make_unique<Wrapper>();
        wrapper->initialize();
        wrapper->prepare(rate, kBlock, 1);
        OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
        adaptor.set(wrapper.get(), stereo != 0, true); // while off: at once
        wrapper->switchOnNow(false);
        wrapped[stereo] = nsPerInternalSample(source, [&](float* const* c) {
            wrapper->processStereo(kBlock, c);
            wrapper->control();
        });
    }
    // The share of real time one host channel pair takes at this rate, in stereo.
    const double realTime = wrapped[1] * 1e-9 * kOversampling * rate;
    std::printf("%-12s %8.0f | %10.1f | %10.1f %6.2f | %10.1f %6.2f | %8.3f\n", name, static_cast<double>(rate), alone,
                wrapped[0], wrapped[0] / alone, wrapped[1], wrapped[1] / alone, realTime);
}

} // namespace

int main()
{
    OVN::GP::setProcessingFloatMode();
    std::printf("Amplifier models at four times the host rate, %d-frame blocks; nanoseconds per internal sample\n"
                "(stereo: both models' time per internal sample of the pair), ratio to the model alone, and the\n"
                "share of real time the stereo pair takes.\n",
                kBlock);
    std::printf("%-12s %8s | %10s | %17s | %17s | %8s\n", "model", "rate", "alone", "wrapper mono ratio",
                "wrapper st. ratio", "rt share");
    for (float rate : kRates) {
        measure<OVN::DSP::VltrChimeCombo>("ChimeCombo", rate);
        measure<OVN::DSP::VltrVorarOze>("VorarOze", rate);
    }
    return 0;
}

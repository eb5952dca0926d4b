#include "GuitarSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt_render {

std::vector<float> pluckedGuitar(float sampleRate, float seconds, float peakDbfs)
{
    // An open E chord's strings, one after the other, then strummed together.
    constexpr double kNotes[] = {82.41, 110.0, 146.83, 196.0, 246.94, 329.63};
    constexpr double kNoteSeconds = 0.6;
    const auto frames = static_cast<size_t>(std::max(0.0f, seconds) * sampleRate);
    std::vector<double> mix(frames, 0.0);
    auto pluck = [&](size_t start, double f0, double amplitude) {
        for (int h = 1; h * f0 < 0.4 * sampleRate && h * f0 < 9000.0; ++h) {
            const double a = amplitude / (h * 1.5);
            const double tau = 1.6 / (1.0 + 0.35 * h);
            const double phase = 0.7 * h;
            for (size_t i = 0; start + i < frames; ++i) {
                const double t = static_cast<double>(i) / sampleRate;
                const double envelope = std::min(1.0, t / 0.002) * std::exp(-t / tau);
                if (envelope < 1e-5 && t > 0.01)
                    break;
                mix[start + i] += a * envelope * std::sin(2.0 * std::numbers::pi * h * f0 * t + phase);
            }
        }
    };
    const auto noteFrames = static_cast<size_t>(kNoteSeconds * sampleRate);
    size_t start = 0;
    for (double f0 : kNotes) {
        if (start >= frames)
            break;
        pluck(start, f0, 1.0);
        start += noteFrames;
    }
    for (size_t strum = start; strum < frames; strum += 4 * noteFrames)
        for (size_t s = 0; s < std::size(kNotes); ++s)
            pluck(strum + s * static_cast<size_t>(0.012 * sampleRate), kNotes[s], 0.8);

    double peak = 0.0;
    for (double x : mix)
        peak = std::max(peak, std::fabs(x));
    const double scale = peak > 0.0 ? std::pow(10.0, peakDbfs / 20.0) / peak : 0.0;
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(mix[i] * scale);
    return out;
}

} // namespace vt_render

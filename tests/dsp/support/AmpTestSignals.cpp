#include "support/AmpTestSignals.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace vt_test {

std::vector<float> pluckedGuitar(float sampleRate, float seconds, float level, float noteSeconds)
{
    const auto n = static_cast<int64_t>(sampleRate * seconds);
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    const float notes[] = {82.41f, 110.0f, 146.83f, 196.0f, 246.94f, 329.63f};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const auto noteLength = static_cast<int64_t>(noteSeconds * sampleRate);
    int note = 0;
    for (int64_t start = 0; start < n; start += noteLength, ++note) {
        const auto period = static_cast<size_t>(sampleRate / notes[note % 6]);
        std::vector<float> line(period);
        for (float& v : line)
            v = noise(random);
        for (int64_t i = start, k = 0; i < n && i < start + 4 * noteLength; ++i, ++k) {
            const size_t p = static_cast<size_t>(k) % period;
            const float next = line[(p + 1) % period];
            const float y = line[p];
            line[p] = 0.996f * 0.5f * (y + next);
            out[static_cast<size_t>(i)] += 0.5f * level * y;
        }
    }
    return out;
}

std::vector<float> sustainedString(float sampleRate, float seconds, float level, float hz)
{
    const auto n = static_cast<int64_t>(sampleRate * seconds);
    std::vector<float> out(static_cast<size_t>(n));
    const double pi = 3.14159265358979323846;
    for (int64_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (int h = 1; h <= 24 && h * hz < 0.45 * sampleRate; ++h)
            v += std::sin(2.0 * pi * hz * h * static_cast<double>(i) / sampleRate + h) / (h * 1.3);
        out[static_cast<size_t>(i)] = static_cast<float>(0.4 * level * v);
    }
    return out;
}

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    double run(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad highPass(double fs, double f, double q)
{
    const double w = 2.0 * 3.14159265358979323846 * f / fs;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

} // namespace

std::vector<double> highBandEnergy(const std::vector<float>& signal, float sampleRate, int64_t window)
{
    Biquad first = highPass(sampleRate, 10000.0, 0.54119610), second = highPass(sampleRate, 10000.0, 1.3065630);
    std::vector<double> energy;
    double sum = 0.0;
    int64_t count = 0;
    for (float x : signal) {
        const double y = second.run(first.run(x));
        sum += y * y;
        if (++count == window) {
            energy.push_back(sum);
            sum = 0.0;
            count = 0;
        }
    }
    return energy;
}

bool writeWav(const std::string& path, const std::vector<float>& data, int channels, int sampleRate)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const auto bytes = static_cast<uint32_t>(data.size() * sizeof(float));
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(3); // IEEE float
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * channels * 4));
    u16(static_cast<uint16_t>(channels * 4));
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::fwrite(data.data(), sizeof(float), data.size(), f);
    return std::fclose(f) == 0;
}

} // namespace vt_test

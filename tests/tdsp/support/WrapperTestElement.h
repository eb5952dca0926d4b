#pragma once
// An element for tests of the object interface: a gain (float "Gain", 0..4, default 1), a mute
// (bool "Mute") and a mode (enumerated "Mode", 0..2 with texts) applied in place to every channel,
// extra bytes of a fixed or variable size, a settable latency and real-time capability, and a
// count of the resets that reached it.

#include "tdsp/dispatcher/ElementDispatcher.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace tdsp_test {

class WrapperTestElement : public DSP::ElementDispatcher {
public:
    static constexpr const char* kModeTexts[] = {"Soft", "Hard", "Off"};

    WrapperTestElement(DSP::ElementHost* host, float sampleRate = 44100.0f,
                       DSP::ChannelConfig config = DSP::ChannelConfig::Stereo, bool withParams = true)
        : ElementDispatcher(host, "Wrapper Test Element", sampleRate, config)
    {
        if (withParams) {
            registerAtomicFloatParam(0, "Gain", {0.0f, 4.0f}, 1.0f, &gain, {}, {});
            registerAtomicBoolParam(1, "Mute", false, &mute, {}, {});
            registerAtomicEnumParam(2, "Mode", {0, 2}, 1, kModeTexts, &mode, {}, {});
        }
        completeParamRegistration();
    }

    bool IsRealtimeCapable() const override { return realtime; }
    bool HasVariableExtraParamBytes() const override { return variableBytes; }
    std::uint32_t GetExtraParamBytesSize() const override { return static_cast<std::uint32_t>(bytes.size()); }
    void GetExtraParamBytes(std::span<std::uint8_t> out) const override
    {
        std::memcpy(out.data(), bytes.data(), out.size());
    }
    std::uint32_t GetDefaultExtraParamBytesSize() const override
    {
        return static_cast<std::uint32_t>(defaultBytes.size());
    }
    void GetDefaultExtraParamBytes(std::span<std::uint8_t> out) const override
    {
        std::memcpy(out.data(), defaultBytes.data(), out.size());
    }
    void SetExtraParamBytes(std::span<const std::uint8_t> in) override { bytes.assign(in.begin(), in.end()); }

    std::atomic<float> gain{1.0f};
    std::atomic<bool> mute{false};
    std::atomic<unsigned int> mode{1};
    bool realtime = true;
    bool variableBytes = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> defaultBytes;
    std::uint32_t latency = 0;
    int resets = 0;
    std::uint32_t processedFrames = 0;
    // The thread's SSE control register as processing saw it (0 where there is none).
    std::uint32_t csrInProcess = 0;

protected:
    std::uint32_t latencySamplesImpl(DSP::ElementThreadID) const override { return latency; }
    void OnReset() override { ++resets; }
    void ProcessImpl(std::uint32_t frames, float** channels) override
    {
        processedFrames += frames;
#if defined(__x86_64__) || defined(__i386__)
        csrInProcess = _mm_getcsr();
#endif
        const float g = mute.load() ? 0.0f : gain.load();
        for (std::uint32_t c = 0; c < GetNumChannels(); ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] *= g;
    }
};

} // namespace tdsp_test

#pragma once
// Presents an effect core (any OVN::FXPLUGIN::IDSPCore) as a rack effect: the EffectBase life
// cycle around the core, a click-free power switch that crossfades between the dry input and
// the processed signal over about 20 ms, and host time (tempo, song position) passed on to
// cores that want it. The core smooths its parameter changes while the effect is on and
// applies them at once while it is off.
//
// Threads: the life cycle runs on the preparing thread while the rack does not run the
// effect; processBlock, controlBlock and the time calls on the audio thread. The switch
// hooks run on whichever thread switches the unit: they switch the core's parameter mode
// there (as the core allows from any thread) and leave the crossfade to the audio thread as
// a request, which the next processBlock takes. Only a hard switch-off resets the core's
// parameters on the switching thread: the unit is then no longer processed.

#include "engine/dsp/EffectBase.h"
#include "engine/dsp/IDSPCore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace OVN::DSP {

template <class Core>
class alignas(64) IDSPCoreToEffectBaseAdapter : public EffectBase {
    static_assert(std::is_base_of_v<OVN::FXPLUGIN::IDSPCore, Core>, "the core must be an IDSPCore");

public:
    static constexpr float kSwitchFadeSeconds = 0.02f;
    static constexpr std::size_t kAlignment = 64;

    IDSPCoreToEffectBaseAdapter() = default;
    // For cores whose constructor takes arguments from their owner.
    template <class... Args>
    explicit IDSPCoreToEffectBaseAdapter(std::in_place_t, Args&&... args) : m_core(std::forward<Args>(args)...)
    {
    }
    ~IDSPCoreToEffectBaseAdapter() override { freeDryBuffer(); }

    // The cores keep 64-byte-aligned vector state.
    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t{kAlignment}); }
    static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    Core& core() { return m_core; }
    const Core& core() const { return m_core; }

    // ---- host time (audio thread) ----

    uint32_t timeInfoFlags() const override
    {
        return (m_core.usesTempo() ? kWantsTempo : 0u) | (m_core.usesSongPosition() ? kWantsSongPosition : 0u);
    }
    void setTempo(double beatsPerMinute) override { m_core.setTempo(beatsPerMinute); }
    void setSongPosition(double quarterNotes, bool playing) override { m_core.setSongPosition(quarterNotes, playing); }
    void setTimeInfo(const TimeInfoRecord* /*record*/) override {}

    // ---- audio thread ----

    // One block of two channels (in and out may be the same channels). While no crossfade
    // runs the output is the processed signal; during one it moves linearly between the dry
    // input and the processed signal, frame by frame.
    void processBlock(const float* const* in, float* const* out, int32_t frames)
    {
        takeSwitchRequest();
        const auto count = static_cast<std::size_t>(frames > 0 ? frames : 0);
        if (!m_fading) {
            copyInput(in, out, count);
            m_core.process(in, out, frames);
            return;
        }
        if (m_dryBuffer == nullptr) {
            // A switch that could not crossfade has landed: dry at gain 0, else processed.
            copyInput(in, out, count);
            if (m_gain[0] != 0.0f)
                m_core.process(in, out, frames);
            return;
        }
        float* dry[2] = {m_dryBuffer, m_dryBuffer + m_dryFrames};
        for (int c = 0; c < 2; ++c)
            std::memcpy(dry[c], in[c], count * sizeof(float));
        copyInput(in, out, count);
        m_core.process(in, out, frames);
        crossfade(dry, out, count);
    }

    // The control step at the end of every block: the core's parameter block step, then the
    // crossfade's block count; an ended fade-out leaves the effect off with the core at its
    // latest values.
    void controlBlock()
    {
        m_core.updateParameters();
        if (m_blocksLeft > 0)
            --m_blocksLeft;
        // A switch request not yet taken decides where the fade goes next. A fade that ran in
        // blocks shorter than the prepared size has not arrived when its blocks are counted:
        // it runs on (its gain stops at the target) instead of jumping there.
        if (m_blocksLeft != 0 || !m_fading || hasSwitchRequest() || !fadeArrived())
            return;
        for (float& step : m_gainStep)
            step = 0.0f;
        m_fading = false;
        if (m_switchingOff) {
            for (float& g : m_gain)
                g = 0.0f;
            endFadeOut();
            m_core.resetParameters();
        } else {
            for (float& g : m_gain)
                g = 1.0f;
        }
    }

    // The binding's functions when the adapter is the unit's whole DSP object: the unit's
    // channel pair in place while the effect is on or fading out, untouched (dry) while off.
    static void processInPlace(IDSPCoreToEffectBaseAdapter& effect, int32_t frames, float* const* channels)
    {
        const int32_t state = effect.switchState();
        if (state == kOn || state == kSwitchingOff)
            effect.processBlock(channels, channels, frames);
    }
    static void controlInPlace(IDSPCoreToEffectBaseAdapter& effect) { effect.controlBlock(); }

    // ---- crossfade state (audio thread; tests) ----

    bool isFading() const { return m_fading; }
    bool isSwitchingOffFade() const { return m_switchingOff; }
    int32_t rampBlocks() const { return m_rampBlocks; }
    float rampStep() const { return m_rampStep; }
    int32_t blocksLeft() const { return m_blocksLeft; }
    float gain(int lane) const { return m_gain[lane]; }
    float gainStep(int lane) const { return m_gainStep[lane]; }
    bool hasDryBuffer() const { return m_dryBuffer != nullptr; }

protected:
    bool init() override
    {
        const bool result = m_core.init();
        m_request.store(0, std::memory_order_relaxed);
        m_fading = false;
        m_switchingOff = true;
        m_rampBlocks = 0;
        m_rampStep = 0.0f;
        m_blocksLeft = 0;
        for (int i = 0; i < 4; ++i) {
            m_gain[i] = 0.0f;
            m_gainStep[i] = 0.0f;
        }
        return result;
    }

    void release() override
    {
        m_core.release();
        freeDryBuffer();
    }

    // The channel count is not used: the adapter always runs a pair.
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/) override
    {
        m_core.setSampleRate(sampleRate, blockSize);
        freeDryBuffer();
        if (blockSize > 0) {
            m_dryFrames = static_cast<std::size_t>(blockSize);
            m_dryBuffer = static_cast<float*>(
                ::operator new(2 * m_dryFrames * sizeof(float), std::align_val_t{kAlignment}, std::nothrow));
            if (m_dryBuffer == nullptr)
                m_dryFrames = 0;
        }
        const auto blocks = static_cast<int32_t>(sampleRate * kSwitchFadeSeconds / static_cast<float>(blockSize) + 0.5f);
        m_rampBlocks = blocks < 1 ? 1 : blocks;
        m_rampStep = blockSize > 0 ? 1.0f / static_cast<float>(blockSize * m_rampBlocks) : 0.0f;
        // Without a dry buffer no crossfade can run: a running one lands at once.
        if (m_dryBuffer == nullptr && m_fading)
            landFade();
    }

    void resetEffect() override { m_core.reset(); }

    void switchOn(bool fade) override
    {
        postSwitchRequest(kRequestOn | (fade ? kRequestFade : 0u));
        m_core.resumeSmoothing();
    }

    void switchOffEffect(bool fade) override
    {
        if (fade) {
            postSwitchRequest(kRequestFade);
            return;
        }
        postSwitchRequest(kRequestHardOff);
        m_core.resetParameters();
    }

    Core m_core;

private:
    static constexpr uint32_t kRequestPending = 1;
    static constexpr uint32_t kRequestOn = 2;
    static constexpr uint32_t kRequestFade = 4;
    // Sticky until taken: a hard switch-off brings the gain to 0 before any later request.
    static constexpr uint32_t kRequestHardOff = 8;
    static constexpr float kArrivalTolerance = 1e-4f;

    void postSwitchRequest(uint32_t bits)
    {
        uint32_t old = m_request.load(std::memory_order_relaxed);
        while (!m_request.compare_exchange_weak(old, bits | kRequestPending | (old & kRequestHardOff),
                                                std::memory_order_acq_rel, std::memory_order_relaxed)) {
        }
    }
    bool hasSwitchRequest() const { return (m_request.load(std::memory_order_acquire) & kRequestPending) != 0; }

    void takeSwitchRequest()
    {
        if (!hasSwitchRequest())
            return;
        const uint32_t request = m_request.exchange(0, std::memory_order_acq_rel);
        if ((request & kRequestPending) == 0)
            return;
        if ((request & kRequestHardOff) != 0) {
            m_switchingOff = true;
            m_fading = false;
            for (int i = 0; i < 4; ++i) {
                m_gain[i] = 0.0f;
                m_gainStep[i] = 0.0f;
            }
        }
        const bool fade = (request & kRequestFade) != 0;
        if ((request & kRequestOn) != 0) {
            m_switchingOff = false;
            if (fade) {
                startFade(1.0f);
            } else {
                for (int i = 0; i < 4; ++i) {
                    m_gainStep[i] = 0.0f;
                    m_gain[i] = 1.0f;
                }
            }
        } else if ((request & kRequestHardOff) == 0) {
            // A fade-out (only a fading switch-off leaves the hard bit clear).
            m_switchingOff = true;
            startFade(0.0f);
        }
    }

    // From the gain reached so far towards target over rampBlocks blocks.
    void startFade(float target)
    {
        const float g = m_gain[3];
        const float s = (target - g) * m_rampStep;
        for (int i = 0; i < 4; ++i) {
            m_gain[i] = g + static_cast<float>(i) * s;
            m_gainStep[i] = 4.0f * s;
        }
        m_blocksLeft = m_rampBlocks;
        m_fading = true;
        if (m_dryBuffer == nullptr)
            landFade();
    }

    // The gain is at the fade's target, up to the rounding a fade of full blocks collects.
    bool fadeArrived() const
    {
        const float target = m_switchingOff ? 0.0f : 1.0f;
        const float tolerance = std::max(std::fabs(m_gainStep[0]), kArrivalTolerance);
        return std::fabs(m_gain[0] - target) <= tolerance;
    }

    // Without a dry buffer to crossfade with, a fade lands on its target at once and ends at
    // the next control step.
    void landFade()
    {
        for (int i = 0; i < 4; ++i) {
            m_gain[i] = m_switchingOff ? 0.0f : 1.0f;
            m_gainStep[i] = 0.0f;
        }
        m_blocksLeft = 1;
        m_fading = true;
    }

    static void copyInput(const float* const* in, float* const* out, std::size_t count)
    {
        for (int c = 0; c < 2; ++c)
            if (out[c] != in[c])
                std::memmove(out[c], in[c], count * sizeof(float));
    }

    // out := dry + (out - dry) * g, four frames at a time with the four gain lanes; the lanes
    // then hold the gains of the next four frames, whatever the frame count. Gains stay
    // within 0 ... 1 (the targets), so a fade that runs on past its blocks holds there.
    void crossfade(float* const* dry, float* const* out, std::size_t count)
    {
        float gain[4] = {m_gain[0], m_gain[1], m_gain[2], m_gain[3]};
        const float step[4] = {m_gainStep[0], m_gainStep[1], m_gainStep[2], m_gainStep[3]};
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4) {
            for (int c = 0; c < 2; ++c) {
                float* o = out[c] + i;
                const float* d = dry[c] + i;
                for (int j = 0; j < 4; ++j)
                    o[j] = d[j] + (o[j] - d[j]) * gain[j];
            }
            for (int j = 0; j < 4; ++j)
                gain[j] = std::clamp(gain[j] + step[j], 0.0f, 1.0f);
        }
        const std::size_t rest = count - i;
        if (rest > 0) {
            for (int c = 0; c < 2; ++c) {
                float* o = out[c] + i;
                const float* d = dry[c] + i;
                for (std::size_t j = 0; j < rest; ++j)
                    o[j] = d[j] + (o[j] - d[j]) * gain[j];
            }
            // Move the lanes on by the frames used: lane j takes the gain of frame rest + j.
            const float perFrame = step[0] * 0.25f;
            for (int j = 0; j < 4; ++j)
                gain[j] = std::clamp(gain[j] + static_cast<float>(rest) * perFrame, 0.0f, 1.0f);
        }
        for (int j = 0; j < 4; ++j)
            m_gain[j] = gain[j];
    }

    void freeDryBuffer()
    {
        if (m_dryBuffer != nullptr)
            ::operator delete(m_dryBuffer, std::align_val_t{kAlignment});
        m_dryBuffer = nullptr;
        m_dryFrames = 0;
    }

    // Channel 0 in the first half, channel 1 in the second; block-size frames each.
    float* m_dryBuffer = nullptr;
    std::size_t m_dryFrames = 0;
    bool m_fading = false;
    bool m_switchingOff = true;
    int32_t m_rampBlocks = 0;
    float m_rampStep = 0.0f;
    int32_t m_blocksLeft = 0;
    alignas(16) float m_gain[4] = {};
    alignas(16) float m_gainStep[4] = {};
    std::atomic<uint32_t> m_request{0};
};

} // namespace OVN::DSP

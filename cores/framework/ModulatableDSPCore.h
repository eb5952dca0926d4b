#pragma once
// Base of every modulatable effect core with I inputs, O outputs and N normalised
// parameters: parameter storage with one change callback per parameter, block-wise
// smoothing of parameter changes (ramps of whole internal blocks, advanced per sample by the
// core) and processing at an internal rate near 44100 * 2^k Hz, a power of two times the host
// rate, through two sample-rate converters.
//
// A core overrides initCore (its defaults), processCore (its processing at the internal
// rate, calling advanceSmoothing at the top of each sample), prepareCore (its rate-dependent
// set-up) and latencySamples, and may override formatValue.
//
// Threads: init, setSampleRate and release run on the preparing thread while the core does
// not process; process, updateParameters, reset and the change callbacks on the audio thread.
// setParameter runs on any thread: while smoothing it only posts a target (an atomic hand-
// over that the audio thread takes at the next updateParameters); in jump mode (the owning
// effect is off and not processed) it writes the value and runs the callback on the calling
// thread.

#include "cores/framework/ModulatableDSPCoreBase.h"
#include "dsp/resampler/Resampler.h"
#include "engine/dsp/ParameterRamp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace ovn::sonbrix::dsp {

template <int32_t I, int32_t O, int32_t N>
class alignas(64) ModulatableDSPCore : public ModulatableDSPCoreBase {
    static_assert(I > 0 && O > 0 && O <= I, "the outputs are taken from the input buffers");
    static_assert(N >= 0, "parameter count");

public:
    static constexpr int32_t kInputs = I;
    static constexpr int32_t kOutputs = O;
    static constexpr int32_t kParameterCount = N;
    // The smoother works on whole groups of four lanes.
    static constexpr int kLanes = N <= 4 ? 4 : (N + 3) / 4 * 4;
    static constexpr int32_t kDefaultSmoothingTimeMs = 20;
    // Quality of the converters' kernel (used only by the arbitrary-ratio kind).
    static constexpr int32_t kConverterQuality = 2;

    using Smoother = OVN::DSP::ParameterRamp<kLanes>;
    using ChangeCallback = std::function<void()>;

    ModulatableDSPCore(int32_t componentValue, TargetSampleRate k)
        : ModulatableDSPCoreBase(componentValue), m_targetSampleRate(k)
    {
        m_defaultValues.fill(0.0f);
        m_values.fill(0.0f);
        for (auto& value : m_lastSetValues)
            value.store(0.0f, std::memory_order_relaxed);
    }
    ~ModulatableDSPCore() override = default;
    ModulatableDSPCore(const ModulatableDSPCore&) = delete;
    ModulatableDSPCore& operator=(const ModulatableDSPCore&) = delete;

    // ---- the effect-core interface ----

    // Defaults (initCore), a cleared smoother, then every default through setParameter.
    bool init() override
    {
        initCore();
        m_smoother.clear();
        for (int32_t i = 0; i < N; ++i)
            setParameter(i, m_defaultValues[static_cast<size_t>(i)]);
        return true;
    }

    void release() override
    {
        m_upsampler.release();
        m_downsampler.release();
    }

    // Chooses the internal rate, sets up the converters and the channel buffers, sizes the
    // smoothing ramp, then prepareCore. Throws std::bad_alloc when a buffer cannot be had and
    // std::length_error for a negative block size.
    bool setSampleRate(float sampleRate, int32_t blockSize) override
    {
        if (blockSize < 0)
            throw std::length_error("block size");
        m_upsampler.clear();
        m_downsampler.clear();
        const float factor = oversamplingFactorFor(m_targetSampleRate, sampleRate);
        m_oversamplingFactor = factor;
        m_internalRate = std::roundf(factor * sampleRate);
        m_internalBlockSize = static_cast<int32_t>(std::roundf(static_cast<float>(blockSize) * factor));
        if (factor != 1.0f) {
            m_oversampling = true;
            m_upsampler.setup(sampleRate, m_internalRate, static_cast<uint32_t>(I), kConverterQuality);
            m_downsampler.setup(m_internalRate, sampleRate, static_cast<uint32_t>(O), kConverterQuality);
            // The converter's output count depends on its phase: below the host rate a block
            // can yield one internal frame more than the rounded internal block size.
            const auto ceiling = static_cast<size_t>(std::ceil(static_cast<double>(blockSize) * factor)) + 1;
            m_bufferFrames = std::max(static_cast<size_t>(m_internalBlockSize), ceiling);
            for (int32_t c = 0; c < I; ++c) {
                m_channelBuffers[static_cast<size_t>(c)].assign(m_bufferFrames, 0.0f);
                m_bufferPointers[static_cast<size_t>(c)] = m_channelBuffers[static_cast<size_t>(c)].data();
            }
        } else {
            m_oversampling = false;
            m_bufferFrames = 0;
            for (int32_t c = 0; c < I; ++c) {
                m_channelBuffers[static_cast<size_t>(c)].clear();
                m_bufferPointers[static_cast<size_t>(c)] = nullptr;
            }
        }
        const int32_t rampBlocks = smoothingBlocks(m_smoothingTimeMs, m_internalRate, m_internalBlockSize);
        m_smoother.setLength(rampBlocks, m_internalBlockSize);
        return prepareCore(m_internalRate, factor, m_internalBlockSize);
    }

    void resumeSmoothing() override { m_jumpOnSet.store(false, std::memory_order_release); }

    // Jump mode; every lane lands on its latest posted value; values and callbacks follow.
    void resetParameters() override
    {
        m_jumpOnSet.store(true, std::memory_order_release);
        for (int lane = 0; lane < kLanes; ++lane)
            m_smoother.setNow(lane, m_smoother.pending(lane));
        m_smoother.jumpToTargets();
        applySmoothedParameters();
    }

    void reset() override
    {
        m_upsampler.clear();
        m_downsampler.clear();
    }

    // One processCore call per call: at the host rate on the caller's channels, or on the
    // channel buffers between the two converters.
    void process(const float* const* inputs, float* const* outputs, int32_t frames) override
    {
        if (!m_oversampling) {
            processCore(inputs, outputs, frames);
            return;
        }
        const auto hostFrames = static_cast<uint32_t>(frames > 0 ? frames : 0);
        uint32_t internalFrames = m_upsampler.outputFramesFor(hostFrames);
        if (internalFrames > m_bufferFrames)
            internalFrames = static_cast<uint32_t>(m_bufferFrames);
        float* const* buffers = m_bufferPointers.data();
        m_upsampler.process(inputs, hostFrames, buffers, internalFrames, static_cast<uint32_t>(I));
        processCore(buffers, buffers, static_cast<int32_t>(internalFrames));
        m_downsampler.process(buffers, internalFrames, outputs, hostFrames, static_cast<uint32_t>(O));
    }

    // The smoother's block step. Whenever it takes new targets or ends a ramp, the values of
    // the lanes that stand still follow them: a ramp counts whole blocks, so blocks shorter
    // than the prepared size would otherwise leave a value short of its target for good, and
    // a lane that lands on its target without a ramp would never reach the core.
    void updateParameters() override
    {
        const int32_t state = m_smoother.updateBlock();
        if (state == Smoother::kStarted || state == Smoother::kFinished)
            followSettledLanes();
    }

    int32_t getNumInputChannels() const override { return I; }
    int32_t getNumOutputChannels() const override { return O; }
    int32_t reservedQuery() const override { return 0; }

    void setParameter(int32_t index, float value) override
    {
        const auto i = static_cast<size_t>(index);
        m_lastSetValues[i].store(value, std::memory_order_relaxed);
        if (m_jumpOnSet.load(std::memory_order_acquire)) {
            m_smoother.setNow(index, value);
            m_values[i] = value;
            if (m_changeCallbacks[i])
                m_changeCallbacks[i]();
        } else {
            m_smoother.setTarget(index, value);
        }
    }
    float getParameter(int32_t index) const override
    {
        return m_lastSetValues[static_cast<size_t>(index)].load(std::memory_order_relaxed);
    }

    bool usesTempo() const override { return false; }
    void setTempo(double /*beatsPerMinute*/) override {}
    bool usesSongPosition() const override { return false; }
    void setSongPosition(double /*quarterNotes*/, bool /*playing*/) override {}

    // ---- what a core adds ----

    // Writes defaultValues for every index (and may reset the core's own state).
    virtual void initCore() {}
    // The core's processing at the internal rate; inputs and outputs may be the same channels.
    virtual void processCore(const float* const* /*inputs*/, float* const* /*outputs*/, int32_t /*frames*/) {}
    virtual bool prepareCore(float /*internalRate*/, float /*oversamplingFactor*/, int32_t /*internalBlockSize*/)
    {
        return true;
    }
    // The core's delay in samples; kept for the interface, no caller reads it.
    virtual int32_t latencySamples() const = 0;

    // ---- state (tests and owners) ----

    float value(int32_t index) const { return m_values[static_cast<size_t>(index)]; }
    float defaultValue(int32_t index) const { return m_defaultValues[static_cast<size_t>(index)]; }
    bool jumpOnSet() const { return m_jumpOnSet.load(std::memory_order_acquire); }
    TargetSampleRate targetSampleRate() const { return m_targetSampleRate; }
    float internalRate() const { return m_internalRate; }
    float oversamplingFactor() const { return m_oversamplingFactor; }
    int32_t internalBlockSize() const { return m_internalBlockSize; }
    bool isOversampling() const { return m_oversampling; }
    int32_t smoothingTimeMs() const { return m_smoothingTimeMs; }
    // Frames each channel buffer holds (0 at the host rate).
    size_t channelBufferFrames() const { return m_bufferFrames; }
    const Smoother& smoother() const { return m_smoother; }
    const OVN::DSP::Resampler& upsampler() const { return m_upsampler; }
    const OVN::DSP::Resampler& downsampler() const { return m_downsampler; }

protected:
    // The per-sample smoothing step: every core runs it at the top of each sample of
    // processCore. Nothing happens unless a ramp runs; then only moving lanes are written
    // and notified.
    void advanceSmoothing()
    {
        if (!m_smoother.isRamping())
            return;
        m_smoother.advanceSample();
        for (int32_t i = 0; i < N; ++i) {
            if (m_smoother.delta(i) != 0.0f) {
                m_values[static_cast<size_t>(i)] = m_smoother.current(i);
                if (m_changeCallbacks[static_cast<size_t>(i)])
                    m_changeCallbacks[static_cast<size_t>(i)]();
            }
        }
    }

    // Every value := its smoothed value, then every callback, in index order.
    void applySmoothedParameters()
    {
        for (int32_t i = 0; i < N; ++i) {
            m_values[static_cast<size_t>(i)] = m_smoother.current(i);
            if (m_changeCallbacks[static_cast<size_t>(i)])
                m_changeCallbacks[static_cast<size_t>(i)]();
        }
    }

    // Installed by the core's constructor; the callback may capture the core itself.
    void setChangeCallback(int32_t index, ChangeCallback callback)
    {
        m_changeCallbacks[static_cast<size_t>(index)] = std::move(callback);
    }

    std::array<float, static_cast<size_t>(N)> m_defaultValues;
    // What processCore reads: the jump values or the smoothed ones.
    std::array<float, static_cast<size_t>(N)> m_values;
    // A core's constructor may choose another smoothing time.
    int32_t m_smoothingTimeMs = kDefaultSmoothingTimeMs;

private:
    void followSettledLanes()
    {
        for (int32_t i = 0; i < N; ++i) {
            const float settled = m_smoother.current(i);
            if (m_smoother.delta(i) == 0.0f && m_values[static_cast<size_t>(i)] != settled) {
                m_values[static_cast<size_t>(i)] = settled;
                if (m_changeCallbacks[static_cast<size_t>(i)])
                    m_changeCallbacks[static_cast<size_t>(i)]();
            }
        }
    }

    std::array<ChangeCallback, static_cast<size_t>(N)> m_changeCallbacks;
    // True after construction and resetParameters: setParameter applies at once.
    std::atomic<bool> m_jumpOnSet{true};
    std::array<std::atomic<float>, static_cast<size_t>(N)> m_lastSetValues;
    Smoother m_smoother;
    OVN::DSP::Resampler m_upsampler;
    OVN::DSP::Resampler m_downsampler;
    std::array<std::vector<float>, static_cast<size_t>(I)> m_channelBuffers;
    std::array<float*, static_cast<size_t>(I)> m_bufferPointers{};
    size_t m_bufferFrames = 0;
    TargetSampleRate m_targetSampleRate;
    float m_internalRate = 1.0f;
    float m_oversamplingFactor = 1.0f;
    int32_t m_internalBlockSize = 1;
    bool m_oversampling = false;
};

} // namespace ovn::sonbrix::dsp

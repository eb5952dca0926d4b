#pragma once
// Straight-line smoothing of Lanes float values (parameters or gains) from their current
// values to new targets over a fixed number of audio blocks, four lanes at a time. Writers on
// any thread drop a new target into a pending lane (setTarget); the audio thread takes the
// pending targets over once per block (updateBlock) and advances the running ramp once per
// sample (advanceSample). Everything but setTarget and the read-only accessors belongs to the
// audio thread (or to the life-cycle thread while the audio thread does not run the owner).
//
// The lane vectors live in separate 64-byte-aligned blocks allocated by the constructor;
// nothing allocates afterwards. While no ramp runs, current = start = target and delta = 0
// in every lane; during a ramp a lane's value is start + counter * step * delta, which
// reaches target when counter = length * samples per block.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>

namespace OVN::DSP {

// Thrown when a smoother's lane vectors cannot be allocated.
class RampAllocationError : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

template <int Lanes>
class ParameterRamp {
    static_assert(Lanes > 0 && Lanes % 4 == 0, "lanes come in groups of four");

public:
    static constexpr int kLanes = Lanes;
    enum State : int32_t {
        kIdle = 0,
        kTargetSet = 1,  // a writer has dropped a new target
        kStarted = 2,    // a ramp started in this block
        kRamping = 3,
        kFinished = 4,   // a ramp ended, or the new targets were taken at once, in this block
    };

    ParameterRamp()
    {
        float** vectors[kVectorCount] = {&m_current, &m_delta, &m_target, &m_pending, &m_start, &m_counter};
        for (float** vector : vectors) {
            *vector = static_cast<float*>(::operator new(kBytes, std::align_val_t{kAlignment}, std::nothrow));
            if (*vector == nullptr) {
                releaseBuffers();
                throw RampAllocationError();
            }
            for (int i = 0; i < Lanes; ++i)
                (*vector)[i] = 0.0f;
        }
    }
    ~ParameterRamp() { releaseBuffers(); }
    ParameterRamp(const ParameterRamp&) = delete;
    ParameterRamp& operator=(const ParameterRamp&) = delete;

    // Frees the lane vectors, last one first; safe to call more than once.
    void releaseBuffers()
    {
        float** vectors[kVectorCount] = {&m_counter, &m_start, &m_pending, &m_target, &m_delta, &m_current};
        for (float** vector : vectors) {
            if (*vector != nullptr)
                ::operator delete(*vector, std::align_val_t{kAlignment});
            *vector = nullptr;
        }
    }

    // ---- owner's set-up (life-cycle thread) ----

    // Ramp length in whole blocks for a smoothing time: at least one block.
    static int32_t lengthInBlocks(float seconds, float sampleRate, int32_t blockSize)
    {
        if (blockSize < 1)
            return 1;
        const auto blocks = static_cast<int32_t>(seconds * sampleRate / static_cast<float>(blockSize) + 0.5f);
        return blocks < 1 ? 1 : blocks;
    }
    void setLength(int32_t lengthBlocks, int32_t blockSize)
    {
        m_length = lengthBlocks < 1 ? 1 : lengthBlocks;
        const int32_t block = blockSize < 1 ? 1 : blockSize;
        const float step = 1.0f / static_cast<float>(m_length * block);
        for (float& lane : m_step)
            lane = step;
    }
    // Every lane of every vector 0, no ramp, nothing pending.
    void clear()
    {
        for (float* vector : {m_current, m_delta, m_target, m_pending, m_start, m_counter})
            for (int i = 0; i < Lanes; ++i)
                vector[i] = 0.0f;
        m_newTarget.store(false, std::memory_order_relaxed);
        m_state.store(kIdle, std::memory_order_relaxed);
        m_ramping = false;
        m_countdown = 0;
    }

    // ---- writers ----

    // Any thread: the lane ramps to value from the next updateBlock on. The pending value and
    // the state are stored before the flag is raised, so the audio thread that takes the flag
    // also sees them.
    void setTarget(int lane, float value)
    {
        std::atomic_ref<float>(m_pending[lane]).store(value, std::memory_order_relaxed);
        m_state.store(kTargetSet, std::memory_order_relaxed);
        m_newTarget.store(true, std::memory_order_release);
    }
    // Audio thread: the lane is at value at once, without a ramp.
    void setNow(int lane, float value)
    {
        m_delta[lane] = 0.0f;
        m_current[lane] = value;
        m_target[lane] = value;
        std::atomic_ref<float>(m_pending[lane]).store(value, std::memory_order_relaxed);
        m_start[lane] = value;
    }

    // ---- audio thread ----

    // One sample of the running ramp: counter + 1, current = counter * step * delta + start.
    void advanceSample()
    {
        float* __restrict current = m_current;
        float* __restrict counter = m_counter;
        const float* __restrict delta = m_delta;
        const float* __restrict start = m_start;
        for (int group = 0; group < Lanes; group += 4) {
            for (int i = 0; i < 4; ++i) {
                counter[group + i] += 1.0f;
                current[group + i] = counter[group + i] * m_step[i] * delta[group + i] + start[group + i];
            }
        }
    }

    // Once per block. Takes newly written targets (starting a ramp from where the lanes are),
    // or counts a running ramp down and ends it after its length. Returns the new state.
    int32_t updateBlock()
    {
        // The flag is cleared before the pending values are copied: a target written after
        // the clear raises the flag again and is taken in the next block.
        if (m_newTarget.exchange(false, std::memory_order_acq_rel)) {
            startRamp();
            return state();
        }
        int32_t state = this->state();
        if (state == kIdle)
            return kIdle;
        if (m_countdown > 0 && --m_countdown == 0) {
            finishRamp();
            startRamp();
            return this->state();
        }
        if (state == kStarted)
            state = kRamping;
        else if (state == kFinished)
            state = kIdle;
        m_state.store(state, std::memory_order_relaxed);
        return state;
    }

    // Ends any ramp at once (every lane at its target), then starts one towards the pending
    // values as updateBlock does.
    void jumpToTargets()
    {
        finishRamp();
        startRamp();
    }

    // ---- reading (audio thread; tests) ----

    float current(int lane) const { return m_current[lane]; }
    float delta(int lane) const { return m_delta[lane]; }
    float target(int lane) const { return m_target[lane]; }
    float pending(int lane) const { return std::atomic_ref<float>(m_pending[lane]).load(std::memory_order_relaxed); }
    float start(int lane) const { return m_start[lane]; }
    float counter(int lane) const { return m_counter[lane]; }
    const float* currentLanes() const { return m_current; }
    int32_t state() const { return m_state.load(std::memory_order_relaxed); }
    bool hasNewTarget() const { return m_newTarget.load(std::memory_order_acquire); }
    bool isRamping() const { return m_ramping; }
    int32_t countdown() const { return m_countdown; }
    int32_t length() const { return m_length; }
    float step() const { return m_step[0]; }

private:
    static constexpr int kVectorCount = 6;
    static constexpr std::size_t kAlignment = 64;
    static constexpr std::size_t kBytes = sizeof(float) * Lanes;

    // The distance from |x| to the next larger float; 0 at 0 and at infinity, so a lane that
    // starts from 0 always ramps.
    static float spacing(float x)
    {
        const float a = std::fabs(x);
        if (a == 0.0f || std::isinf(a))
            return 0.0f;
        return std::nextafter(a, INFINITY) - a;
    }

    void startRamp()
    {
        float sum = 0.0f;
        for (int group = 0; group < Lanes; group += 4) {
            for (int i = group; i < group + 4; ++i) {
                m_target[i] = std::atomic_ref<float>(m_pending[i]).load(std::memory_order_relaxed);
                m_start[i] = m_current[i];
                m_counter[i] = 0.0f;
                m_delta[i] = m_target[i] - m_current[i];
                sum += std::fabs(m_delta[i]);
            }
            // A lane that cannot move by a representable step takes its target at once.
            for (int i = group; i < group + 4; ++i) {
                if (spacing(m_current[i]) > std::fabs(m_delta[i])) {
                    m_delta[i] = 0.0f;
                    m_current[i] = m_target[i];
                    m_start[i] = m_target[i];
                }
            }
        }
        if (sum > 0.0f) {
            // A ramp of an owner that never set a length still ends, after one block.
            m_countdown = m_length > 0 ? m_length : 1;
            m_ramping = true;
            m_state.store(kStarted, std::memory_order_relaxed);
        } else {
            m_state.store(kFinished, std::memory_order_relaxed);
        }
    }

    void finishRamp()
    {
        for (int i = 0; i < Lanes; ++i) {
            m_current[i] = m_target[i];
            m_start[i] = m_target[i];
            m_delta[i] = 0.0f;
            m_counter[i] = 0.0f;
        }
        m_state.store(kFinished, std::memory_order_relaxed);
        m_ramping = false;
        m_countdown = 0;
    }

    float* m_current = nullptr;
    float* m_delta = nullptr;
    float* m_target = nullptr;
    float* m_pending = nullptr;
    float* m_start = nullptr;
    float* m_counter = nullptr;
    std::atomic<int32_t> m_state{kIdle};
    std::atomic<bool> m_newTarget{false};
    bool m_ramping = false;
    int32_t m_countdown = 0;
    int32_t m_length = 0;
    alignas(16) float m_step[4]{};
};

} // namespace OVN::DSP

#pragma once
// Block-rate linear smoother of Lanes coefficients (gains, filter coefficients), embedded in
// an effect's DSP object; the lane that carries the effect's wet or dry amount also makes its
// on/off fade. Setters write targets on whatever thread changes a parameter; the audio thread
// starts a glide towards them once per control block (update) and advances the coefficients
// once per processed sample. A glide lasts N blocks of about 20 ms in all, at least one block.
//
// There is no lock: every lane value crossing threads is read and written through relaxed
// atomic references, and the changed flag is released after the targets, so the audio thread
// that takes the flag also sees the targets written before it.

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

template <int Lanes>
class alignas(64) CoefficientRamp {
    static_assert(Lanes > 0 && Lanes % 4 == 0, "lanes come in groups of four");

public:
    static constexpr int kLanes = Lanes;
    // Glide time of every parameter change and fade.
    static constexpr float kGlideSeconds = 0.02f;
    // A lane whose per-step increment squared lies below this takes its target at once.
    static constexpr double kNegligibleSquare = 1e-15;

    enum State : int32_t { kIdle = 0, kTargetChanged = 1, kStarted = 2, kRamping = 3, kFinished = 4 };

    // Glide length in blocks: (int)(0.02 * rate / block + 0.5), 1 when below 2.
    static int32_t lengthInBlocks(float sampleRate, int32_t blockSize)
    {
        const int32_t block = blockSize < 1 ? 1 : blockSize;
        const auto blocks = static_cast<int32_t>(kGlideSeconds * sampleRate / static_cast<float>(block) + 0.5f);
        return blocks < 2 ? 1 : blocks;
    }

    // ---- owner's life cycle (no audio running) ----

    // Every value, flag and counter 0.
    void clear()
    {
        for (int i = 0; i < Lanes; ++i) {
            store(m_current[i], 0.0f);
            store(m_increment[i], 0.0f);
            store(m_target[i], 0.0f);
        }
        m_changed.store(false, std::memory_order_relaxed);
        m_active = false;
        m_blocksLeft = 0;
        m_length = 0;
        m_step = 0.0f;
        m_state.store(kIdle, std::memory_order_relaxed);
    }
    // stepsPerBlock: samples (or oversampled sub-samples) advanced per control block.
    void setLength(int32_t lengthBlocks, int32_t stepsPerBlock)
    {
        m_length = lengthBlocks < 1 ? 1 : lengthBlocks;
        const int32_t steps = stepsPerBlock < 1 ? 1 : stepsPerBlock;
        m_step = 1.0f / static_cast<float>(m_length * steps);
    }

    // ---- writers (any thread) ----

    void setTarget(int lane, float value) { store(m_target[lane], value); }
    // The targets written so far start a glide at the next update.
    void markChanged()
    {
        m_state.store(kTargetChanged, std::memory_order_relaxed);
        m_changed.store(true, std::memory_order_release);
    }
    // The lane stands at its target at once (used while the owner does not run).
    void jumpLane(int lane)
    {
        store(m_increment[lane], 0.0f);
        store(m_current[lane], load(m_target[lane]));
    }
    void jumpAll()
    {
        for (int i = 0; i < Lanes; ++i)
            jumpLane(i);
    }
    // Lane at value at once, target included.
    void setNow(int lane, float value)
    {
        store(m_target[lane], value);
        store(m_current[lane], value);
        store(m_increment[lane], 0.0f);
    }

    // ---- audio thread ----

    // Copies the current values and increments into the caller's arrays (the processing
    // loop advances them in registers) and stores the advanced values back after the block.
    void loadLanes(float* current, float* increment) const
    {
        for (int i = 0; i < Lanes; ++i) {
            current[i] = load(m_current[i]);
            increment[i] = load(m_increment[i]);
        }
    }
    void storeCurrent(const float* current)
    {
        for (int i = 0; i < Lanes; ++i)
            store(m_current[i], current[i]);
    }

    // Once per control block. Returns true when a glide came to rest in this call (the owner
    // then ends a running fade-out).
    bool update()
    {
        if (m_changed.exchange(false, std::memory_order_acq_rel)) {
            m_state.store(kStarted, std::memory_order_relaxed);
            bool moving = false;
            for (int i = 0; i < Lanes; ++i) {
                const float current = load(m_current[i]);
                const float target = load(m_target[i]);
                const float increment = (target - current) * m_step;
                const double square = static_cast<double>(increment) * static_cast<double>(increment);
                if (square < kNegligibleSquare) {
                    store(m_increment[i], 0.0f);
                    store(m_current[i], target);
                } else {
                    store(m_increment[i], increment);
                    moving = true;
                }
            }
            if (moving) {
                m_blocksLeft = m_length;
                m_active = true;
                return false;
            }
            m_state.store(kFinished, std::memory_order_relaxed);
            return true;
        }
        // Counts on below 0 while idle; only the step that reaches 0 ends a glide.
        --m_blocksLeft;
        if (m_blocksLeft == 0) {
            for (int i = 0; i < Lanes; ++i) {
                store(m_current[i], load(m_target[i]));
                store(m_increment[i], 0.0f);
            }
            m_active = false;
            m_state.store(kFinished, std::memory_order_relaxed);
            return true;
        }
        if (m_blocksLeft > 0) {
            const int32_t state = m_state.load(std::memory_order_relaxed);
            if (state == kStarted)
                m_state.store(kRamping, std::memory_order_relaxed);
            else if (state == kFinished)
                m_state.store(kIdle, std::memory_order_relaxed);
        }
        return false;
    }

    // ---- reading ----

    float current(int lane) const { return load(m_current[lane]); }
    float increment(int lane) const { return load(m_increment[lane]); }
    float target(int lane) const { return load(m_target[lane]); }
    bool isChanged() const { return m_changed.load(std::memory_order_acquire); }
    bool isActive() const { return m_active; }
    int32_t blocksLeft() const { return m_blocksLeft; }
    int32_t length() const { return m_length; }
    float step() const { return m_step; }
    int32_t state() const { return m_state.load(std::memory_order_relaxed); }

private:
    // The lanes are never const objects: the cast only lets const readers load them.
    static float load(const float& value)
    {
        return std::atomic_ref<float>(const_cast<float&>(value)).load(std::memory_order_relaxed);
    }
    static void store(float& value, float v) { std::atomic_ref<float>(value).store(v, std::memory_order_relaxed); }

    alignas(16) float m_current[Lanes]{};
    alignas(16) float m_increment[Lanes]{};
    alignas(16) float m_target[Lanes]{};
    std::atomic<bool> m_changed{false};
    bool m_active = false;
    int32_t m_blocksLeft = 0;
    int32_t m_length = 0;
    float m_step = 0.0f;
    std::atomic<int32_t> m_state{kIdle};
};

} // namespace OVN::DSP

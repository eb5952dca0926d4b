#pragma once
// The inline parameter smoother of the dynamics and equaliser effects: N float lanes (in
// vectors of four) that move in straight lines from their current values to new targets
// over a fixed number of audio blocks. Setters write targets on whichever thread changes a
// parameter (setTarget, markPending); the audio thread takes them over once per block
// (update) and advances every lane once per sample (advance). Embedded by value, it never
// allocates.

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

template <int N>
class LaneRamp {
    static_assert(N > 0 && N % 4 == 0, "lanes come in vectors of four");
    static_assert(N <= 64, "jump requests hold one bit per lane");

public:
    static constexpr int kLanes = N;
    static constexpr float kDefaultSeconds = 0.02f;
    // A lane whose squared per-sample step is below this jumps to its target at once.
    static constexpr float kSnapSquared = 1e-15f;
    static constexpr uint64_t kAllLanes = N == 64 ? ~uint64_t{0} : (uint64_t{1} << N) - 1;
    static constexpr uint64_t laneBit(int lane) { return uint64_t{1} << lane; }

    enum State : int32_t {
        kIdle = 0,
        kTargetsChanged = 1,
        kStarted = 2,
        kRamping = 3,
        kEnded = 4,
    };

    // ---- life cycle (user-interface thread while the effect does not run) ----

    // All lanes, flags and counters zero.
    void clear() noexcept
    {
        for (int i = 0; i < N; ++i) {
            current[i] = 0.0f;
            step[i] = 0.0f;
            m_target[i].store(0.0f, std::memory_order_relaxed);
        }
        m_pending.store(false, std::memory_order_relaxed);
        m_jumpMask.store(0, std::memory_order_relaxed);
        ramping = false;
        countdown = 0;
        m_state.store(kIdle, std::memory_order_relaxed);
    }
    // Ramp length round(seconds * rate / block) blocks, at least one.
    void prepare(float rate, int32_t block, float seconds = kDefaultSeconds) noexcept
    {
        if (block < 1)
            block = 1;
        const auto blocks = static_cast<int32_t>(seconds * rate / static_cast<float>(block) + 0.5f);
        length = blocks < 1 ? 1 : blocks;
        inverse = 1.0f / static_cast<float>(block * length);
    }

    // ---- setters (any thread) ----

    void setTarget(int lane, float value) noexcept { m_target[lane].store(value, std::memory_order_relaxed); }
    float target(int lane) const noexcept { return m_target[lane].load(std::memory_order_relaxed); }
    // Targets changed: the next update starts a ramp.
    void markPending() noexcept
    {
        m_state.store(kTargetsChanged, std::memory_order_relaxed);
        m_pending.store(true, std::memory_order_release);
    }
    // The lanes of mask move to their present targets at once, without a ramp, at the audio
    // thread's next applyJumps (or update). Targets written later ramp from there.
    void requestJump(uint64_t mask = kAllLanes) noexcept
    {
        for (int i = 0; i < N; ++i)
            if ((mask & laneBit(i)) != 0)
                m_jumpValue[i].store(m_target[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        m_jumpMask.fetch_or(mask, std::memory_order_acq_rel);
    }

    // Every lane at its target at once, without a ramp. Only on the audio thread, or on the
    // life-cycle thread while the audio thread does not run the effect.
    void jumpToTargets() noexcept
    {
        for (int i = 0; i < N; ++i) {
            current[i] = m_target[i].load(std::memory_order_relaxed);
            step[i] = 0.0f;
        }
    }
    void jumpLane(int lane, float value) noexcept
    {
        m_target[lane].store(value, std::memory_order_relaxed);
        current[lane] = value;
        step[lane] = 0.0f;
    }

    // ---- audio thread ----

    int32_t state() const noexcept { return m_state.load(std::memory_order_relaxed); }
    bool isPending() const noexcept { return m_pending.load(std::memory_order_acquire); }

    // Carries out the requested jumps (same threads as jumpToTargets).
    void applyJumps() noexcept
    {
        if (m_jumpMask.load(std::memory_order_relaxed) == 0)
            return;
        const uint64_t mask = m_jumpMask.exchange(0, std::memory_order_acq_rel);
        for (int i = 0; i < N; ++i) {
            if ((mask & laneBit(i)) != 0) {
                current[i] = m_jumpValue[i].load(std::memory_order_relaxed);
                step[i] = 0.0f;
            }
        }
    }

    // Once per block: carries out requested jumps, then takes pending targets over or counts
    // the running ramp down. True when a ramp ended in this call (the state is then kEnded).
    bool update() noexcept
    {
        applyJumps();
        if (m_pending.exchange(false, std::memory_order_acq_rel)) {
            m_state.store(kStarted, std::memory_order_relaxed);
            bool moving = false;
            for (int i = 0; i < N; ++i) {
                const float target = m_target[i].load(std::memory_order_relaxed);
                const float s = (target - current[i]) * inverse;
                if (s * s < kSnapSquared) {
                    step[i] = 0.0f;
                    current[i] = target;
                } else {
                    step[i] = s;
                    moving = true;
                }
            }
            if (moving) {
                countdown = length;
                ramping = true;
                return false;
            }
            return end();
        }
        if (ramping && --countdown <= 0) {
            jumpToTargets();
            return end();
        }
        int32_t expected = kStarted;
        if (!m_state.compare_exchange_strong(expected, kRamping, std::memory_order_relaxed)) {
            expected = kEnded;
            m_state.compare_exchange_strong(expected, kIdle, std::memory_order_relaxed);
        }
        return false;
    }

    // Once per sample, before the sample is computed.
    void advance() noexcept
    {
        for (int i = 0; i < N; ++i)
            current[i] += step[i];
    }

    alignas(16) float current[N] = {};
    alignas(16) float step[N] = {};
    bool ramping = false;
    int32_t countdown = 0;
    int32_t length = 1;
    float inverse = 1.0f;

private:
    bool end() noexcept
    {
        ramping = false;
        countdown = 0;
        m_state.store(kEnded, std::memory_order_relaxed);
        return true;
    }

    std::atomic<float> m_target[N] = {};
    // The values the requested jumps go to.
    std::atomic<float> m_jumpValue[N] = {};
    std::atomic<bool> m_pending{false};
    std::atomic<uint64_t> m_jumpMask{0};
    std::atomic<int32_t> m_state{kIdle};
};

} // namespace OVN::DSP

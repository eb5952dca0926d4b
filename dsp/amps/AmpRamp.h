#pragma once
// Block-rate smoothing of an amplifier model's parameter lanes: setters (through the model)
// give targets, update() once per control block turns them into per-sample increments that
// reach the targets in about 20 ms, advance() steps every lane once per internal sample.
// Audio thread only (and the life-cycle thread while the model is not run).

#include <cmath>
#include <cstdint>

namespace OVN::DSP {

template <int Lanes>
class AmpRamp {
    static_assert(Lanes > 0 && Lanes % 4 == 0, "lanes come in vectors of four");

public:
    enum State : int32_t { kIdle = 0, kTargetSet = 1, kStarted = 2, kRamping = 3, kFinished = 4 };
    static constexpr int kLanes = Lanes;

    void clear()
    {
        for (int i = 0; i < Lanes; ++i)
            current[i] = increment[i] = target[i] = 0.0f;
        m_updatePending = m_running = false;
        m_remaining = 0;
        m_state = kIdle;
    }

    // internalBlock = 4 x the host block size.
    void prepare(float internalRate, int32_t internalBlock)
    {
        if (internalBlock < 1)
            internalBlock = 1;
        m_length = static_cast<int32_t>(0.02f * internalRate / static_cast<float>(internalBlock) + 0.5f);
        if (m_length < 2)
            m_length = 1;
        m_incrementFactor = 1.0f / static_cast<float>(m_length * internalBlock);
    }

    void requestUpdate()
    {
        m_updatePending = true;
        m_state = kTargetSet;
    }
    // Every lane at its target at once.
    void jumpToTargets()
    {
        for (int i = 0; i < Lanes; ++i) {
            current[i] = target[i];
            increment[i] = 0.0f;
        }
    }

    // One internal sample.
    void advance()
    {
        for (int i = 0; i < Lanes; ++i)
            current[i] += increment[i];
    }

    // Once per control block. True when a ramp has just finished (or found nothing to do):
    // the moment a model's switch-off fade is complete.
    bool update()
    {
        if (m_updatePending) {
            m_updatePending = false;
            m_state = kStarted;
            bool moving = false;
            for (int i = 0; i < Lanes; ++i) {
                increment[i] = (target[i] - current[i]) * m_incrementFactor;
                const double squared = static_cast<double>(increment[i]) * increment[i];
                if (squared < 1e-15 || !std::isfinite(increment[i])) {
                    current[i] = target[i];
                    increment[i] = 0.0f;
                } else {
                    moving = true;
                }
            }
            if (moving) {
                m_remaining = m_length;
                m_running = true;
                return false;
            }
            m_state = kFinished;
            return true;
        }
        if (m_running && --m_remaining <= 0) {
            jumpToTargets();
            m_running = false;
            m_state = kFinished;
            return true;
        }
        if (m_state == kStarted)
            m_state = kRamping;
        else if (m_state == kFinished)
            m_state = kIdle;
        return false;
    }

    bool isRunning() const { return m_running; }
    bool updatePending() const { return m_updatePending; }
    int32_t state() const { return m_state; }
    int32_t lengthBlocks() const { return m_length; }
    float incrementFactor() const { return m_incrementFactor; }

    alignas(16) float current[Lanes]{};
    alignas(16) float increment[Lanes]{};
    alignas(16) float target[Lanes]{};

private:
    bool m_updatePending = false;
    bool m_running = false;
    int32_t m_remaining = 0;
    int32_t m_length = 1;
    float m_incrementFactor = 1.0f;
    int32_t m_state = kIdle;
};

} // namespace OVN::DSP

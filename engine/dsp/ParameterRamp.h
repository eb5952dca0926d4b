#pragma once
// Vector parameter smoother: Lanes consecutive sample values of a ramp towards a target, for
// vector code that handles Lanes samples at a time. The owner sets a target, starts the ramp
// and advances it once per control block; a started ramp reaches its target after the
// prepared number of blocks (one unless said otherwise). Audio thread, except prepare
// (user-interface thread).

#include <array>
#include <cstdint>

namespace OVN::DSP {

template <int Lanes>
class ParameterRamp {
    static_assert(Lanes > 0);

public:
    ParameterRamp() { reset(); }

    // Settles at the target: no ramp runs afterwards.
    void reset()
    {
        m_current = m_target;
        m_step = 0.0f;
        m_running = false;
        m_elapsedBlocks = 0;
        fillLanes();
    }
    void prepare(int32_t blockSize, int32_t lengthBlocks = 1)
    {
        m_blockSize = blockSize > 0 ? blockSize : 1;
        m_lengthBlocks = lengthBlocks > 0 ? lengthBlocks : 1;
    }

    void setTarget(float target) { m_target = target; }
    float target() const { return m_target; }

    // Begins moving from the current value to the target over the prepared length.
    void start()
    {
        m_start = m_current;
        m_elapsedBlocks = 0;
        m_step = (m_target - m_current) / static_cast<float>(m_blockSize * m_lengthBlocks);
        m_running = m_step != 0.0f;
        if (!m_running)
            m_current = m_target;
        fillLanes();
    }
    // One control block has passed: a running ramp moves on by one block and arrives exactly
    // at its target after the last.
    void advance()
    {
        if (!m_running)
            return;
        if (++m_elapsedBlocks >= m_lengthBlocks) {
            m_current = m_target;
            m_step = 0.0f;
            m_running = false;
        } else {
            m_current = m_start + m_step * static_cast<float>(m_blockSize * m_elapsedBlocks);
        }
        fillLanes();
    }

    // The value at the start of the next block.
    float current() const { return m_current; }
    // The value after sample index (0-based) of the current block.
    float valueAfter(int32_t sample) const { return m_current + m_step * static_cast<float>(sample + 1); }
    int32_t lengthBlocks() const { return m_lengthBlocks; }
    bool isRunning() const { return m_running; }
    // The values of the next Lanes samples and the per-sample step within the block.
    const std::array<float, Lanes>& lanes() const { return m_lanes; }
    float step() const { return m_step; }
    // Step from one group of Lanes samples to the next.
    float laneStep() const { return m_step * static_cast<float>(Lanes); }

private:
    void fillLanes()
    {
        for (int i = 0; i < Lanes; ++i)
            m_lanes[i] = m_current + m_step * static_cast<float>(i);
    }

    std::array<float, Lanes> m_lanes{};
    float m_current = 1.0f;
    float m_start = 1.0f;
    float m_target = 1.0f;
    float m_step = 0.0f;
    int32_t m_blockSize = 1;
    int32_t m_lengthBlocks = 1;
    int32_t m_elapsedBlocks = 0;
    bool m_running = false;
};

} // namespace OVN::DSP

#pragma once
// The cabinets' "air": a small stereo ambience added after the cabinet convolution. A
// band-limited copy of each channel (plus a little of both lines' output) feeds one of two
// short multi-tap delay lines; each line's weighted tap sum is mixed onto its channel with a
// wet gain that ramps once per block. The owning cabinet drives the life cycle, runs process
// in place on its output and advanceBlock once per internal block, both on the audio thread;
// setAir and the switch drivers may run on any thread.

#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace OVN::DSP {

class Air_VT : public EffectBase {
public:
    // Wet gain per unit of amount.
    static constexpr float kLevelScale = 0.7f;
    static constexpr float kDefaultAmount = 0.5f;
    static constexpr int kTaps = 4;
    // Gain lanes: 0 left wet, 1 (1.0), 2 right wet, 3 (1.0).
    static constexpr int kLeftWetLane = 0;
    static constexpr int kRightWetLane = 2;
    enum RampStage : int32_t { kIdle = 0, kChanged = 1, kStarted = 2, kRamping = 3, kFinished = 4 };

    Air_VT();
    ~Air_VT() override = default;

    // Any thread: stores the amount and aims both wet gains at 0.7 x amount; the ramp starts
    // at the next block. While the effect is off the gains take the new value at once.
    void setAir(float amount);
    // Audio thread, once per internal block: the gain ramp step. True when a ramp ended in
    // this block or a change found nothing to move; a fade-out is then complete and the
    // switch state is off.
    bool advanceBlock();
    // Audio thread: both channels of inOut in place (the cabinet's stereo output).
    void process(float* const* inOut, int32_t frames);

    // Audio side (or any thread while the audio thread does not run the effect).
    float level(int lane) const { return m_gain[lane]; }
    float levelTarget() const { return m_wetTarget.load(std::memory_order_relaxed); }
    float amount() const { return m_amount.load(std::memory_order_relaxed); }
    bool isRamping() const { return m_ramping; }
    int32_t rampStage() const { return m_stage.load(std::memory_order_relaxed); }
    int32_t rampBlocks() const { return m_rampBlocks; }
    int32_t lineLength() const { return m_mask + 1; }
    const int32_t* tapsA() const { return m_tapA; }
    const int32_t* tapsB() const { return m_tapB; }
    // True when every cell of both lines is 0.
    bool linesAreSilent() const;

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // Any thread: hands a new wet target to the audio thread; jump = take it without a ramp.
    void postWetTarget(float target, bool jump);
    // Audio thread: a posted jump lands in the gains before the next sample.
    void takeJump();

    // Audio side: gain lanes, their per-sample increments and targets.
    alignas(16) float m_gain[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    alignas(16) float m_increment[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    alignas(16) float m_target[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    bool m_ramping = false;
    int32_t m_remaining = 0;
    int32_t m_rampBlocks = 0;
    float m_rampStep = 0.0f;

    // Written by any thread, taken by the audio thread.
    std::atomic<int32_t> m_stage{kIdle};
    std::atomic<float> m_amount{0.0f};
    std::atomic<float> m_wetTarget{0.0f};
    std::atomic<bool> m_changed{false};
    std::atomic<bool> m_jump{false};

    // Delay lines (power-of-two length), written backwards from m_writePosition.
    int32_t m_mask = 0;
    int32_t m_writePosition = 0;
    int32_t m_tapA[kTaps] = {};
    int32_t m_tapB[kTaps] = {};
    std::vector<float> m_lineA;
    std::vector<float> m_lineB;

    // High-pass (c1) then low-pass (c2) of what each line is fed: lane 0 line A, lane 1 line B.
    float m_c1 = 0.0f;
    float m_c2 = 0.0f;
    float m_s1[2] = {0.0f, 0.0f};
    float m_s2[2] = {0.0f, 0.0f};
};

} // namespace OVN::DSP

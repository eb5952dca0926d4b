#include "components/cabinets/Air_VT.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

// Tap weights of both lines: the powers 0..3 of -0.7305136, so later (longer) taps are
// quieter and alternate in sign.
constexpr float kTapWeight[Air_VT::kTaps] = {1.0f, -0.7305136f, 0.5336501f, -0.3898386f};
// Share of both lines' tap sums fed back into each line.
constexpr float kFeedback = 0.16f;
// The line holds a little more than the longest tap (45 ms).
constexpr float kLineSecondsRounding = 0.04501862f;
constexpr float kLn2 = 0.6931472f;
// Shortest tap 15 ms; each of the eight taps 1.17 times the one before, alternating A, B.
constexpr float kBaseTapSeconds = 0.015f;
constexpr float kTapRatio = 1.17f;
// High-pass near middle C (MIDI note 60) and low-pass near MIDI note 85.
constexpr float kHighPassHz = 261.63f;
constexpr float kLowPassHz = 1108.74f;
constexpr float kTwoPi = 6.283f;
constexpr float kRampSeconds = 0.02f;
constexpr float kSnapSquared = 1e-15f;
constexpr int32_t kMaxRampBlocks = 1 << 20;
// Lines of at most 2^24 floats, far above any rate the rack runs at.
constexpr int32_t kMaxLineOctaves = 24;

// trunc(x) limited to 0..limit; a rate that is not a number gives 0.
int32_t truncated(float x, int32_t limit)
{
    if (!(x > 0.0f))
        return 0;
    return x >= static_cast<float>(limit) ? limit : static_cast<int32_t>(x);
}

} // namespace

Air_VT::Air_VT() = default;

// ---- any thread ----

void Air_VT::postWetTarget(float target, bool jump)
{
    m_wetTarget.store(target, std::memory_order_relaxed);
    if (jump)
        m_jump.store(true, std::memory_order_relaxed);
    m_stage.store(kChanged, std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
}

void Air_VT::setAir(float amount)
{
    m_amount.store(amount, std::memory_order_relaxed);
    postWetTarget(kLevelScale * amount, switchState() == kOff);
}

void Air_VT::switchOn(bool fade)
{
    postWetTarget(kLevelScale * m_amount.load(std::memory_order_relaxed), !fade);
}

void Air_VT::switchOffEffect(bool fade) { postWetTarget(0.0f, !fade); }

// ---- life cycle ----

bool Air_VT::init()
{
    m_remaining = 0;
    m_rampBlocks = 0;
    m_rampStep = 0.0f;
    m_ramping = false;
    for (int lane = 0; lane < 4; ++lane)
        m_increment[lane] = 0.0f;
    m_gain[0] = m_gain[2] = 0.0f;
    m_gain[1] = m_gain[3] = 1.0f;
    m_mask = 0;
    m_writePosition = 0;
    m_amount.store(kDefaultAmount, std::memory_order_relaxed);
    const float wet = kLevelScale * kDefaultAmount;
    m_wetTarget.store(wet, std::memory_order_relaxed);
    m_target[kLeftWetLane] = m_target[kRightWetLane] = wet;
    m_target[1] = m_target[3] = 1.0f;
    m_jump.store(false, std::memory_order_relaxed);
    m_stage.store(kChanged, std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
    if (switchState() == kOff)
        for (int lane = 0; lane < 4; ++lane)
            m_gain[lane] = m_target[lane];
    return true;
}

void Air_VT::release()
{
    std::vector<float>().swap(m_lineA);
    std::vector<float>().swap(m_lineB);
    m_mask = 0;
    m_writePosition = 0;
}

void Air_VT::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t block = std::max<int32_t>(1, blockSize);
    m_rampBlocks = truncated(kRampSeconds * sampleRate / static_cast<float>(block) + 0.5f, kMaxRampBlocks);
    if (m_rampBlocks < 2)
        m_rampBlocks = 1;
    m_rampStep = 1.0f / static_cast<float>(block * m_rampBlocks);

    // The next power of two above the longest tap.
    const float longest = sampleRate * kLineSecondsRounding;
    const int32_t octaves = longest >= 1.0f ? truncated(std::log(longest) / kLn2, kMaxLineOctaves - 1) : 0;
    const int32_t length = int32_t{1} << (octaves + 1);
    m_mask = length - 1;
    m_lineA.assign(static_cast<size_t>(length), 0.0f);
    m_lineB.assign(static_cast<size_t>(length), 0.0f);

    float tap = kBaseTapSeconds * sampleRate;
    for (int k = 0; k < 2 * kTaps; ++k) {
        const int32_t offset = truncated(tap, m_mask);
        if (k % 2 == 0)
            m_tapA[k / 2] = offset;
        else
            m_tapB[k / 2] = offset;
        tap *= kTapRatio;
    }

    m_c1 = sampleRate > 0.0f ? std::min(1.0f, kTwoPi * kHighPassHz / sampleRate) : 1.0f;
    m_c2 = sampleRate > 0.0f ? std::min(1.0f, kTwoPi * kLowPassHz / sampleRate) : 1.0f;
}

void Air_VT::resetEffect()
{
    std::fill(m_lineA.begin(), m_lineA.end(), 0.0f);
    std::fill(m_lineB.begin(), m_lineB.end(), 0.0f);
    m_s1[0] = m_s1[1] = 0.0f;
    m_s2[0] = m_s2[1] = 0.0f;
}

bool Air_VT::linesAreSilent() const
{
    const auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(m_lineA.begin(), m_lineA.end(), zero) && std::all_of(m_lineB.begin(), m_lineB.end(), zero);
}

// ---- audio thread ----

void Air_VT::takeJump()
{
    if (!m_jump.exchange(false, std::memory_order_acquire))
        return;
    m_target[kLeftWetLane] = m_target[kRightWetLane] = m_wetTarget.load(std::memory_order_relaxed);
    for (int lane = 0; lane < 4; ++lane) {
        m_gain[lane] = m_target[lane];
        m_increment[lane] = 0.0f;
    }
}

bool Air_VT::advanceBlock()
{
    takeJump();
    bool ended = false;
    if (m_changed.exchange(false, std::memory_order_acq_rel)) {
        m_target[kLeftWetLane] = m_target[kRightWetLane] = m_wetTarget.load(std::memory_order_relaxed);
        m_stage.store(kStarted, std::memory_order_relaxed);
        bool moving = false;
        for (int lane = 0; lane < 4; ++lane) {
            const float increment = (m_target[lane] - m_gain[lane]) * m_rampStep;
            if (increment * increment < kSnapSquared) {
                m_increment[lane] = 0.0f;
                m_gain[lane] = m_target[lane];
            } else {
                m_increment[lane] = increment;
                moving = true;
            }
        }
        m_remaining = m_rampBlocks;
        m_ramping = moving;
        if (!moving) {
            m_stage.store(kFinished, std::memory_order_relaxed);
            ended = true;
        }
    } else if (m_ramping) {
        if (--m_remaining <= 0) {
            for (int lane = 0; lane < 4; ++lane) {
                m_gain[lane] = m_target[lane];
                m_increment[lane] = 0.0f;
            }
            m_ramping = false;
            m_stage.store(kFinished, std::memory_order_relaxed);
            ended = true;
        } else if (m_stage.load(std::memory_order_relaxed) == kStarted) {
            m_stage.store(kRamping, std::memory_order_relaxed);
        }
    } else if (m_stage.load(std::memory_order_relaxed) == kFinished) {
        m_stage.store(kIdle, std::memory_order_relaxed);
    }
    if (ended)
        endFadeOut();
    return ended;
}

void Air_VT::process(float* const* inOut, int32_t frames)
{
    if (frames <= 0 || m_lineA.empty())
        return;
    takeJump();
    // Nothing to add: no ramp runs, none waits for the next block, and the amount is 0.
    if (!m_ramping && !m_changed.load(std::memory_order_acquire) && !(m_amount.load(std::memory_order_relaxed) > 0.0f))
        return;

    float* left = inOut[0];
    float* right = inOut[1];
    const int32_t mask = m_mask;
    float* lineA = m_lineA.data();
    float* lineB = m_lineB.data();
    int32_t p = m_writePosition;
    float gainLeft = m_gain[kLeftWetLane], gainRight = m_gain[kRightWetLane];
    const float stepLeft = m_increment[kLeftWetLane], stepRight = m_increment[kRightWetLane];
    float s1A = m_s1[0], s1B = m_s1[1], s2A = m_s2[0], s2B = m_s2[1];
    const float c1 = m_c1, c2 = m_c2;

    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        gainLeft += stepLeft;
        gainRight += stepRight;

        float sumA = 0.0f, sumB = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            sumA += kTapWeight[k] * lineA[(p + m_tapA[k]) & mask];
            sumB += kTapWeight[k] * lineB[(p + m_tapB[k]) & mask];
        }
        // The write position runs backwards: a tap offset d reads what was written d + 1
        // frames earlier.
        p = (p - 1) & mask;

        const float feedback = kFeedback * (sumA + sumB);
        const float yA = l + feedback;
        const float yB = r + feedback;
        // One-pole high-pass (h = y - s1, taken before s1 moves), then one-pole low-pass.
        const float hA = yA - s1A;
        const float hB = yB - s1B;
        s1A += c1 * hA;
        s1B += c1 * hB;
        s2A += c2 * (hA - s2A);
        s2B += c2 * (hB - s2B);
        lineA[p] = s2A;
        lineB[p] = s2B;

        left[i] = l + gainLeft * sumA;
        right[i] = r + gainRight * sumB;
    }

    m_writePosition = p;
    m_gain[kLeftWetLane] = gainLeft;
    m_gain[kRightWetLane] = gainRight;
    m_s1[0] = s1A;
    m_s1[1] = s1B;
    m_s2[0] = s2A;
    m_s2[1] = s2B;
}

} // namespace OVN::DSP

#pragma once
// The dual delay's signal processing: two delay lines (left and right), each behind a
// predelay line of its own, with own feedback and level, a cross-feedback between the lines,
// a width control between swapped, mono and full stereo, an input mute and a dry/wet mix.
// Times and predelays run free or locked to the host tempo through four tempo-sync units;
// a tap button sets both times.
//
// Threads: the setters run on whichever thread changes a parameter (user interface, or the
// audio thread for automation and modulation); they write the stored settings, the lane
// targets and the change flag without a lock. process and updateSmoothing run on the audio
// thread, which alone writes the current lane values: whatever a setter or switch driver
// wants done to them at once (take the targets without a ramp, restart the input from 0) is
// posted as a request and carried out at the start of the next process or control call.
// setTempo runs on the audio thread (time-info broadcast). The life cycle (init, prepare,
// reset, release) runs on the user-interface thread while the rack does not run the effect;
// the delay memory is allocated there only.

#include "dsp/tempo/SyncHelper.h"
#include "engine/dsp/EffectBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace OVN::DSP {

class DualDelay : public EffectBase {
public:
    // Control lanes.
    enum Lane : int32_t {
        kTimeLeft = 0,
        kTimeRight = 1,
        kPreDelayLeft = 2,
        kPreDelayRight = 3,
        kFeedbackLeft = 4,
        kFeedbackRight = 5,
        kLevelLeft = 6,
        kLevelRight = 7,
        kCrossFeedback = 8,
        kWet = 9,
        kWidth = 10,
        kWidthInverse = 11,
        kDry = 12,
        kInput = 13,
        kLaneCount = 16,
    };
    // Tempo-sync units, in the order of the first four lanes.
    enum SyncUnit : int32_t { kSyncTimeLeft = 0, kSyncTimeRight = 1, kSyncPreDelayLeft = 2, kSyncPreDelayRight = 3 };
    enum RampState : int32_t { kRampIdle = 0, kRampPending = 1, kRampStarted = 2, kRampRunning = 3, kRampFinished = 4 };

    static constexpr float kMaxFeedbackSum = 1.0f;
    static constexpr int32_t kMaxDelayMs = 2000;
    static constexpr float kRampSeconds = 0.02f;
    static constexpr float kSnapSquared = 1e-15f;
    // Tempo-sync note range of all four units: "1/32" to "1/1".
    static constexpr int32_t kFirstSyncIndex = 13;
    static constexpr int32_t kLastSyncIndex = 28;

    DualDelay();
    ~DualDelay() override;

    // Time information: the tempo only.
    uint32_t timeInfoFlags() const override { return kWantsTempo; }
    void setTempo(double beatsPerMinute) override;

    // Parameter setters (normalised 0..1 unless bool).
    void setParamLevelLeft(float value);
    void setParamLevelRight(float value);
    void setParamWidth(float value);
    void setParamMix(float value);
    void setParamInputMute(bool on);
    void setParamFeedbackLeft(float value);
    void setParamFeedbackRight(float value);
    void setParamCrossFeedback(float value);
    void setParamTimeLeft(float knob);
    void setParamTimeRight(float knob);
    void setParamPreDelayLeft(float knob);
    void setParamPreDelayRight(float knob);
    void setParamSync(bool on);
    void setParamPreSync(bool on);
    void onTap(bool pressed);

    // Read-back: the sync units' knob positions, the stored feedbacks and the limited
    // cross-feedback.
    float getParamTimeLeft() const;
    float getParamTimeRight() const;
    float getParamPreDelayLeft() const;
    float getParamPreDelayRight() const;
    float getParamFeedbackLeft() const { return m_feedbackLeft.load(std::memory_order_relaxed); }
    float getParamFeedbackRight() const { return m_feedbackRight.load(std::memory_order_relaxed); }
    float getParamCrossFeedback() const { return m_crossFeedback.load(std::memory_order_relaxed); }

    // Audio thread: one span in place (right may be null for a single channel). Does nothing
    // while the effect is off.
    void process(float* left, float* right, int32_t frames) noexcept;
    // Audio thread, at the end of every internal block while the unit is not off.
    void updateSmoothing() noexcept;

    SyncHelper& syncUnit(int32_t unit) { return m_sync[static_cast<size_t>(unit)]; }
    const SyncHelper& syncUnit(int32_t unit) const { return m_sync[static_cast<size_t>(unit)]; }

    // Readings of the audio-thread state (tests; read while the audio thread is idle).
    float current(int32_t lane) const { return m_current[lane]; }
    float increment(int32_t lane) const { return m_increment[lane]; }
    float target(int32_t lane) const;
    int32_t rampState() const { return m_rampState.load(std::memory_order_relaxed); }
    int32_t rampLength() const { return m_rampLength; }
    int32_t remainingBlocks() const { return m_remainingBlocks; }
    float rampReciprocal() const { return m_rampReciprocal; }
    int32_t lineLength() const { return m_lineLength; }
    int32_t writeIndex() const { return m_writeIndex; }
    bool isMuted() const { return m_inputMute.load(std::memory_order_relaxed); }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // Requests to the audio thread.
    static constexpr uint32_t kRequestJump = 0x1;      // current = target in every lane
    static constexpr uint32_t kRequestInputZero = 0x2; // the input gain restarts from 0
    static constexpr uint32_t kRequestTempo = 0x4;     // a tempo the sync helpers have not taken yet

    void setTarget(int32_t lane, float value);
    // A target changed: the next control step starts a ramp; while off the lanes take the
    // targets at once.
    void markChanged();
    void post(uint32_t request);
    // Audio thread.
    void applyRequests() noexcept;
    void updateDelayTargets();
    void updateFeedbackTargets();
    void updateMixTargets();
    void freeBuffer();

    // Stored settings (last values from the adaptors); the cross-feedback after limiting.
    std::atomic<float> m_levelLeft{0.5f};
    std::atomic<float> m_levelRight{0.5f};
    std::atomic<float> m_feedbackLeft{0.5f};
    std::atomic<float> m_feedbackRight{0.5f};
    std::atomic<float> m_width{0.5f};
    std::atomic<float> m_crossFeedback{0.0f};
    std::atomic<float> m_mix{0.5f};
    std::atomic<bool> m_inputMute{false};

    // Control lanes: current value, per-sample increment, target. Targets are written by the
    // setters (relaxed atomic access); current and increment belong to the audio thread.
    alignas(16) float m_current[kLaneCount]{};
    alignas(16) float m_increment[kLaneCount]{};
    alignas(16) float m_target[kLaneCount]{};
    // The targets the running ramp heads for (audio thread), so that a target written during
    // the ramp is ramped to as well rather than jumped to at its end.
    alignas(16) float m_rampTarget[kLaneCount]{};

    std::atomic<bool> m_changed{false};
    std::atomic<uint32_t> m_requests{0};
    bool m_ramping = false;
    int32_t m_remainingBlocks = 0;
    int32_t m_rampLength = 1;
    float m_rampReciprocal = 1.0f;
    std::atomic<int32_t> m_rampState{kRampIdle};

    // Delay memory: frames of four floats (left line, right line, left predelay, right
    // predelay).
    float* m_buffer = nullptr;
    int32_t m_writeIndex = 0;
    alignas(16) float m_lastOutput[4]{};

    float m_maxFeedbackSum = kMaxFeedbackSum;
    int32_t m_maxDelayMs = kMaxDelayMs;
    int32_t m_lineLength = 0;

    std::array<SyncHelper, 4> m_sync;
    // The sync helpers and the time targets they give change under this lock: the setters
    // take it, the audio thread only tries it (a tempo that meets a setter waits in
    // m_pendingTempo for the next audio call).
    std::mutex m_syncLock;
    std::atomic<double> m_pendingTempo{0.0};
};

} // namespace OVN::DSP

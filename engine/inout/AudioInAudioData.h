#pragma once
// The rack's input stage, the DSP object of the audio input unit: a ramped 2x2 channel
// matrix that combines the input gain with the channel selection, the input gate cross-faded
// in and out, and peak metering for the editor's input meters. It processes the rack's main
// pair in place as the first unit of the signal flow.
//
// Threads: the setters run on whichever thread applies the input/output unit's parameters;
// they write targets and change flags (atomics) that the audio thread takes in its next
// control pass. process and control run on the audio thread; the editor reads and clears the
// peaks from the user-interface thread. The life cycle runs on the user-interface thread while
// the rack does not run the unit.

#include "engine/database/DatabaseOwner.h"
#include "engine/dsp/EffectBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace OVN::DSP {
class InputGate;
}

namespace OVN::VLTR::COMP {

class RemotePanelState;

class AudioInAudioData : public OVN::DSP::EffectBase, public OVN::VLTR::DB::DatabaseOwner {
public:
    // Matrix states as the meters see them.
    enum MatrixState : int32_t { kIdle = 0, kChanged = 1, kStarted = 2, kRunning = 3, kFinished = 4 };

    static constexpr float kRampSeconds = 0.02f;
    static constexpr float kSnapSquared = 1e-15f;
    // The gate's settings when prepared.
    static constexpr float kGateRelease = 0.5f;
    static constexpr float kGateHissFilter = 0.5f;

    // Creates the gate through the installed DynamicsFactory (none without one: the gate
    // stage then passes the signal).
    AudioInAudioData();
    ~AudioInAudioData() override;

    // The remote panel of the rack (null: none, the input is then silent).
    void setRemotePanel(RemotePanelState* panel) { m_remotePanel.store(panel, std::memory_order_release); }
    RemotePanelState* remotePanel() const { return m_remotePanel.load(std::memory_order_acquire); }

    // Forwarded settings.
    void setAmp(float value);
    float getAmp() const { return m_inputGainValue.load(std::memory_order_relaxed); }
    float inputGain() const { return m_inputGain.load(std::memory_order_relaxed); }
    void setGate(bool on);
    bool isGateOn() const { return m_gateOn.load(std::memory_order_relaxed); }
    void setThreshold(float value);
    // Takes a threshold the gate has learned meanwhile.
    float getThreshold();
    void learnThreshold(bool on);
    bool getLearnButtonState() const;
    float displayGateLamp() const;
    void setLeftChannelOn(bool on);
    bool isLeftChannelOn() const;
    void setRightChannelOn(bool on);
    bool isRightChannelOn() const;

    // Input meters (user-interface thread): the largest absolute sample since the last clear.
    float peakLeft(bool clear);
    float peakRight(bool clear);

    // Audio thread: n frames of the pair in place (matrix, gate, peaks).
    void process(float* left, float* right, int32_t n) noexcept;
    // Audio thread, once per internal block: cross-fade, matrix ramp, the gate's control pass.
    void control() noexcept;

    // Readings for tests and meters (audio-thread values, read while the unit is idle).
    const std::array<float, 4>& matrix() const { return m_matrixCurrent; }
    int32_t matrixState() const { return m_matrixState.load(std::memory_order_relaxed); }
    bool isGateActive() const { return m_gateActive; }
    float crossfade() const { return m_crossfadeCurrent; }
    OVN::DSP::InputGate* gate() { return m_gate.get(); }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    void rebuildMatrix();

    // Matrix lanes: left from left, right from left, left from right, right from right.
    std::array<float, 4> m_matrixCurrent{};
    std::array<float, 4> m_matrixStep{};
    std::array<std::atomic<float>, 4> m_matrixTarget{};
    std::atomic<bool> m_matrixChanged{false};
    bool m_matrixRamping = false;
    int32_t m_matrixCountdown = 0;
    int32_t m_matrixLength = 1;
    float m_matrixIncrement = 1.0f;
    std::atomic<int32_t> m_matrixState{kIdle};

    float m_crossfadeCurrent = 1.0f;
    float m_crossfadeStep = 0.0f;
    std::atomic<float> m_crossfadeTarget{1.0f};
    bool m_gateActive = false;
    std::atomic<bool> m_gateOn{false};
    std::atomic<bool> m_crossfadeChanged{false};
    int32_t m_crossfadeCountdown = 0;
    int32_t m_crossfadeLength = 1;
    float m_crossfadeIncrement = 1.0f;

    std::unique_ptr<OVN::DSP::InputGate> m_gate;
    std::atomic<RemotePanelState*> m_remotePanel{nullptr};
    std::atomic<float> m_inputGain{1.0f};
    std::atomic<float> m_inputGainValue{1.0f};
    std::atomic<float> m_peakLeft{0.0f};
    std::atomic<float> m_peakRight{0.0f};
    std::atomic<float> m_thresholdValue{0.0f};
    std::atomic<bool> m_leftSelected{false};
    std::atomic<bool> m_rightSelected{false};
};

} // namespace OVN::VLTR::COMP

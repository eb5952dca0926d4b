#pragma once
// The rack's input and output stage: the DSP object of the input/output unit. The audio rack
// calls its two audio passes for every internal block (readInput before the chain, writeOutput
// after it) and its control pass once per internal block; the unit's parameters set its
// master volume, limiter switch and host bypass, and forward the input-stage settings to the
// rack's audio input unit.
//
// Threads: readInput, writeOutput and control run on the audio thread. The setters run on
// whichever thread applies a parameter change (user interface or automation); everything
// they hand to the audio thread is atomic, and the limiter is switched by a request that the
// control pass applies. The life cycle (initialize, prepare, release) runs on the
// user-interface thread while the rack does not run the stage.

#include "engine/comp/SignalRecord.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/dsp/EffectBase.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace OVN::DSP {
class OutputLimiter;
}
namespace OVN::VLTR::COMP {
struct AudioSystemData;
class AudioInAudioData;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::AUDIO {

class InOutProcessor : public OVN::DSP::EffectBase, public OVN::VLTR::DB::DatabaseOwner {
public:
    struct Peaks {
        float first = 0.0f;
        float second = 0.0f;
    };

    // The output limiter's settings at initialisation.
    static constexpr float kLimiterLimit = 0.49999f;
    static constexpr float kLimiterHold = 0.0f;
    static constexpr float kLimiterRelease = 0.5f;
    // Master-volume and input-stage ramps last 20 ms, rounded to whole internal blocks.
    static constexpr float kRampSeconds = 0.02f;
    // Squared per-sample steps below this jump to the target at once.
    static constexpr float kSnapSquared = 1e-15f;

    // Creates the output limiter through the installed DynamicsFactory (none without one).
    InOutProcessor();
    ~InOutProcessor() override;

    // Called by the audio rack when it binds the unit: the rack's main, mix and side-chain
    // channel sets (two channels of one internal block each).
    void setChannelSets(const OVN::VLTR::COMP::SignalRecord& mainBus, const OVN::VLTR::COMP::SignalRecord& mixBus,
                        const OVN::VLTR::COMP::SignalRecord& sideChainBus);

    // Audio thread: the span's host input and side-chain input into the buses for n frames
    // from the span's current offset; the mix bus is cleared.
    void readInput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t n) noexcept;
    // Audio thread: master gain and limiter on the main bus, delivered to the host outputs;
    // returns the peaks of the first two output channels.
    Peaks writeOutput(const OVN::VLTR::COMP::AudioSystemData& span, int32_t n) noexcept;
    // Audio thread, once per internal block: the master-gain ramp, a pending limiter switch
    // and the limiter's own control pass.
    void control() noexcept;

    // Parameter setters (any thread that applies a parameter change).
    void setMasterAmp(float value);
    void setLimiterOnOff(bool on);
    void setVst3Bypass(bool on) { m_vst3Bypass.store(on, std::memory_order_relaxed); }
    bool isVst3Bypass() const { return m_vst3Bypass.load(std::memory_order_relaxed); }
    bool isLimiterOn() const { return m_limiterOn.load(std::memory_order_relaxed); }

    // Forwarded to the rack's audio input unit; without one the setters do nothing and the
    // getters answer 0 / false.
    void setGate(bool on);
    void setAmp(float value);
    float getAmp() const;
    void setThreshold(float value);
    float getThreshold() const;
    void setLeftChannelOn(bool on);
    bool isLeftChannelOn() const;
    void setRightChannelOn(bool on);
    bool isRightChannelOn() const;
    void learnThreshold(bool on);
    bool getLearnButtonState() const;
    float displayGateLamp() const;

    // The master gain of a normalised "Master Volume" value (clamped to 0..1): 0 at 0,
    // 1.0 at 0.865368, +6 dB at 1.
    static float masterGain(float value);

    // State readings (tests and meters; audio-thread values, read when the stage is idle).
    const std::array<float, 4>& masterGainLanes() const { return m_masterGain; }
    const std::array<float, 4>& masterGainSteps() const { return m_masterStep; }
    float currentGain() const { return m_currentGain; }
    int32_t rampLength() const { return m_rampLength; }
    int32_t rampBlocksLeft() const { return m_rampBlocksLeft; }
    OVN::DSP::OutputLimiter* limiter() { return m_limiter.get(); }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // The data of the rack's audio input unit: root database, its rack, the unit of type 2000.
    OVN::VLTR::COMP::AudioInAudioData* inputStage() const;
    void applyLimiterRequest() noexcept;

    // Pending limiter switches, combined so that an off followed by an on still resets.
    enum LimiterRequest : int32_t { kNoRequest = 0, kRequestOn, kRequestOff, kRequestOffThenOn };

    std::atomic<bool> m_vst3Bypass{false};
    const OVN::VLTR::COMP::SignalRecord* m_mainBus = nullptr;
    const OVN::VLTR::COMP::SignalRecord* m_mixBus = nullptr;
    const OVN::VLTR::COMP::SignalRecord* m_sideChainBus = nullptr;
    alignas(16) std::array<float, 4> m_masterGain{};
    alignas(16) std::array<float, 4> m_masterStep{};
    float m_currentGain = 0.0f;
    float m_gainPerFrame = 0.0f;
    std::atomic<float> m_targetGain{0.0f};
    std::unique_ptr<OVN::DSP::OutputLimiter> m_limiter;
    std::atomic<bool> m_limiterOn{true};
    std::atomic<int32_t> m_limiterRequest{kNoRequest};
    std::atomic<bool> m_targetChanged{false};
    int32_t m_rampBlocksLeft = 0;
    int32_t m_rampLength = 0;
    float m_rampStep = 0.0f;
};

} // namespace OVN::VLTR::AUDIO

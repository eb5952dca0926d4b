#pragma once
// One channel of the mid-boost overdrive pedal: an input high-pass, a bass high-pass and the
// drive gain in front of a four-times oversampled clipping table, a post low-pass behind it,
// a clean path blended in after the clipper, then a DC blocker, the volume and a tone
// low-pass, plus the dry signal that carries the on/off crossfade. The stereo wrapper runs
// one instance per channel. process and updateSmoothing run on the audio thread; the setters
// on whichever thread changes a parameter (they write atomics and ramp targets only); the
// life cycle on the user-interface thread while the rack does not run the effect.

#include "components/drives/dsp/OversampledWaveShaper.h"
#include "engine/dsp/CoefficientRamp.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace OVN::DSP {

namespace WaveShapingTables {
class ZuduzaraClipper;
}

class alignas(64) Zuduzara : public EffectBase {
public:
    // Gain ramp lanes.
    static constexpr int kDriveLane = 0;
    static constexpr int kVolumeLane = 1;
    static constexpr int kCleanLane = 2;
    static constexpr int kDryLane = 3;

    // Volume gain at full volume.
    static constexpr float kVolumeScale = 0.447f;
    // Table points of the clipping curve.
    static constexpr int kTablePoints = 256;
    // Scale of the lamp's envelope of the squared drive signal: the lamp reads
    // envelope / scale - 0.25, so it starts to glow at a quarter of the scale.
    static constexpr float kLampScale = kTablePoints * 7.71f / 32.0f;

    Zuduzara();
    ~Zuduzara() override;

    void setParamVolume(float value);
    void setParamTone(float value);
    void setParamDrive(float value);
    void setParamBass(float value);
    void setParamBright(float value);
    void setParamClean(float value);
    // The drive lamp, 0..1; 0 while the channel is off.
    float displayDriveLamp() const;

    // in and out: channel pairs; the mean of the input pair is processed and written to both
    // output channels. Nothing for frames <= 0.
    void process(const float* const* in, float* const* out, int32_t frames);
    // Once per control block.
    void updateSmoothing();

    // The stereo wrapper's names for the two above.
    void processBlock(float* const* in, float* const* out, int32_t frames) { process(in, out, frames); }
    void updateControl() { updateSmoothing(); }

    const CoefficientRamp<4>& ramp() const { return m_ramp; }
    const OversampledWaveShaper& shaper() const { return m_shaper; }
    float toneCoefficient() const { return m_kTone.load(std::memory_order_relaxed); }
    float postCoefficient() const { return m_kPost.load(std::memory_order_relaxed); }
    float bassCoefficient() const { return m_kBass.load(std::memory_order_relaxed); }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    static constexpr float kOnePoleScale = 6.283f;
    // Neither on nor fading out: parameter changes apply at once.
    bool stopped() const { return !isRunning(); }
    float coefficient(float note) const;
    void updatePostCoefficient();

    std::unique_ptr<WaveShapingTables::ZuduzaraClipper> m_table;
    OversampledWaveShaper m_shaper;
    CoefficientRamp<4> m_ramp;

    // 6.283 / sample rate; 0 before the first prepare.
    std::atomic<float> m_w{0.0f};
    // Stored parameters, for prepare and the switch.
    std::atomic<float> m_volume{0.5f};
    std::atomic<float> m_drive{0.5f};
    std::atomic<float> m_brightPitch{150.0f};
    std::atomic<float> m_bass{0.5f};
    std::atomic<float> m_tone{0.5f};
    // Coefficients the setters write directly (taken at the next block).
    std::atomic<float> m_kBass{0.0f};
    std::atomic<float> m_kTone{0.0f};
    std::atomic<float> m_kPost{0.0f};
    // Fixed per sample rate: DC blocker, input high-pass, lamp envelope.
    float m_kDcBlock = 0.0f;
    float m_kInput = 0.0f;
    float m_kLamp = 0.0f;

    // Processing state.
    float m_inputHighPass = 0.0f; // E0: input high-pass output of the previous sample
    float m_mixed = 0.0f;         // E2: clean plus clipped signal of the previous sample
    float m_driveState = 0.0f;    // F0: bass high-pass
    float m_outputState = 0.0f;   // F1: DC blocker
    float m_inputState = 0.0f;    // F2: input high-pass
    alignas(16) float m_cleanDelay[4]{}; // G: clean samples, newest first
    float m_lampEnvelope = 0.0f;  // R0
    float m_toneState = 0.0f;     // R1
    float m_postState = 0.0f;     // R2
    std::atomic<float> m_lampLevel{0.0f};
};

} // namespace OVN::DSP

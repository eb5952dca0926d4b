#include "components/drives/dsp/Zuduzara.h"

#include "dsp/Exp2Table.h"
#include "dsp/amps/tables/ZuduzaraClipper.h"

#include <algorithm>

namespace OVN::DSP {

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Corners of the fixed one-pole filters, in Hz.
constexpr float kDcBlockHz = 4.6f;
constexpr float kInputHighPassHz = 20.6f;
constexpr float kLampHz = 8.0f;

// Drive gain in table positions per signal unit: (points / 32) * 10^((20 d + 35.2) / 20).
float driveGain(float drive)
{
    return (static_cast<float>(Zuduzara::kTablePoints) / 32.0f) * Exp2Table::dbToGain(20.0f * drive + 35.2f);
}

float cleanGain(float clean) { return 0.5f * Exp2Table::dbToGain(40.0f * clean - 13.0f); }

} // namespace

Zuduzara::Zuduzara() = default;
Zuduzara::~Zuduzara() = default;

float Zuduzara::coefficient(float note) const
{
    return std::min(1.0f, m_w.load(kRelaxed) * Exp2Table::noteToHz(note));
}

void Zuduzara::updatePostCoefficient()
{
    m_kPost.store(coefficient(m_brightPitch.load(kRelaxed) - 40.0f * m_drive.load(kRelaxed)), kRelaxed);
}

void Zuduzara::setParamVolume(float value)
{
    m_volume.store(value, kRelaxed);
    // While off or fading out the volume stays silent; the next switch-on takes the value.
    if (switchState() != kOn)
        return;
    m_ramp.setTarget(kVolumeLane, kVolumeScale * value);
    m_ramp.markChanged();
}

void Zuduzara::setParamTone(float value)
{
    m_tone.store(value, kRelaxed);
    m_kTone.store(coefficient(67.0f + 45.0f * value * value), kRelaxed);
}

void Zuduzara::setParamDrive(float value)
{
    m_drive.store(value, kRelaxed);
    updatePostCoefficient();
    m_ramp.setTarget(kDriveLane, driveGain(value));
    m_ramp.markChanged();
    if (stopped())
        m_ramp.jumpLane(kDriveLane);
}

void Zuduzara::setParamBass(float value)
{
    m_bass.store(value, kRelaxed);
    m_kBass.store(coefficient(114.0f - 80.0f * value), kRelaxed);
}

void Zuduzara::setParamBright(float value)
{
    m_brightPitch.store(130.0f + 40.0f * value, kRelaxed);
    updatePostCoefficient();
}

void Zuduzara::setParamClean(float value)
{
    m_ramp.setTarget(kCleanLane, cleanGain(value));
    m_ramp.markChanged();
    if (stopped())
        m_ramp.jumpLane(kCleanLane);
}

float Zuduzara::displayDriveLamp() const
{
    if (!isRunning())
        return 0.0f;
    const float level = m_lampLevel.load(kRelaxed) / kLampScale - 0.25f;
    return std::clamp(level, 0.0f, 1.0f);
}

bool Zuduzara::init()
{
    m_ramp.clear();
    m_table = std::make_unique<WaveShapingTables::ZuduzaraClipper>();
    // Operating point in the middle of the table (point 128, no fraction), stored relative to
    // the curve's value there so that silence stays silent.
    m_table->findOperatingPoint(true, 0.5f, 1.0f, 0.0f, true);
    m_shaper.setTable(*m_table);

    // The defaults, through the setters' formulas.
    m_volume.store(0.5f, kRelaxed);
    setParamTone(0.5f);
    setParamDrive(0.5f);
    setParamBass(0.5f);
    setParamBright(0.5f);
    setParamClean(0.5f);
    m_ramp.jumpAll();
    m_ramp.markChanged();
    resetEffect();

    // Only the dry signal passes until the effect is switched on.
    m_ramp.setNow(kVolumeLane, 0.0f);
    m_ramp.setNow(kDryLane, 1.0f);
    return true;
}

void Zuduzara::release()
{
    m_table.reset();
    m_shaper = OversampledWaveShaper();
}

void Zuduzara::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.setLength(CoefficientRamp<4>::lengthInBlocks(sampleRate, blockSize), blockSize);
    const float w = kOnePoleScale / sampleRate;
    m_w.store(w, kRelaxed);
    m_kDcBlock = std::min(1.0f, kDcBlockHz * w);
    m_kInput = std::min(1.0f, kInputHighPassHz * w);
    m_kLamp = std::min(1.0f, kLampHz * w);
    updatePostCoefficient();
    setParamTone(m_tone.load(kRelaxed));
    setParamBass(m_bass.load(kRelaxed));
}

void Zuduzara::resetEffect()
{
    m_shaper.reset();
    m_inputHighPass = m_mixed = 0.0f;
    m_driveState = m_outputState = m_inputState = 0.0f;
    for (float& g : m_cleanDelay)
        g = 0.0f;
    m_lampEnvelope = m_toneState = m_postState = 0.0f;
    m_lampLevel.store(0.0f, kRelaxed);
}

void Zuduzara::switchOn(bool fade)
{
    if (switchState() == kOn)
        m_ramp.setTarget(kVolumeLane, kVolumeScale * m_volume.load(kRelaxed));
    m_ramp.setTarget(kDryLane, 0.0f);
    m_ramp.markChanged();
    if (!fade)
        m_ramp.jumpAll();
}

void Zuduzara::switchOffEffect(bool fade)
{
    m_ramp.setTarget(kVolumeLane, 0.0f);
    m_ramp.setTarget(kDryLane, 1.0f);
    m_ramp.markChanged();
    if (!fade)
        m_ramp.jumpAll();
}

void Zuduzara::updateSmoothing()
{
    if (m_ramp.update())
        endFadeOut();
}

void Zuduzara::process(const float* const* in, float* const* out, int32_t frames)
{
    if (frames <= 0 || !m_shaper.hasTable())
        return;
    float gain[4];
    float increment[4];
    m_ramp.loadLanes(gain, increment);
    const float kBass = m_kBass.load(kRelaxed);
    const float kTone = m_kTone.load(kRelaxed);
    const float kPost = m_kPost.load(kRelaxed);

    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];
    for (int32_t i = 0; i < frames; ++i) {
        for (int l = 0; l < 4; ++l)
            gain[l] += increment[l];
        const float x = (in0[i] + in1[i]) * 0.5f;

        // Filter stage one, from the previous sample's input high-pass and mixed signal.
        const float drivePath = m_inputHighPass - m_driveState;
        const float outputPath = m_mixed - m_outputState;
        const float inputPath = x - m_inputState;
        m_driveState += kBass * drivePath;
        m_outputState += m_kDcBlock * outputPath;
        m_inputState += m_kInput * inputPath;

        const float drive = gain[kDriveLane] * drivePath;
        const float volume = gain[kVolumeLane] * outputPath;
        const float clean = gain[kCleanLane] * inputPath;
        const float dry = gain[kDryLane] * x;

        // The clean path leaves its delay line three samples late, aligned with the clipper.
        m_cleanDelay[3] = m_cleanDelay[2];
        m_cleanDelay[2] = m_cleanDelay[1];
        m_cleanDelay[1] = m_cleanDelay[0];
        m_cleanDelay[0] = clean;
        const float cleanDelayed = m_cleanDelay[3];

        const float clipped = m_shaper.process(drive);

        // Filter stage two: lamp envelope, tone low-pass, post low-pass.
        m_lampEnvelope += m_kLamp * (drive * drive - m_lampEnvelope);
        m_toneState += kTone * (volume - m_toneState);
        m_postState += kPost * (clipped - m_postState);

        const float y = dry + m_toneState;
        out0[i] = y;
        out1[i] = y;

        m_inputHighPass = inputPath;
        m_mixed = cleanDelayed + m_postState;
    }
    m_ramp.storeCurrent(gain);
    m_lampLevel.store(m_lampEnvelope, kRelaxed);
}

} // namespace OVN::DSP

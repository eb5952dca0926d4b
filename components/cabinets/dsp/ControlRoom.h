#pragma once
// The control room's DSP: up to eight microphones of a cabinet set mixed like a small desk
// (gain, pan, mute, solo per channel) and shaped by bass and treble shelves, rendered offline
// into one impulse response that the convolution engine convolves the signal with.
//
// Threads: the setters run on whichever thread applies a parameter and only store fields and
// request a render; buildImpulseResponse runs on the rack's background worker; the rest as
// in ConvolutionCabBase.

#include "components/cabinets/ControlRoomCabinetSet.h"
#include "components/cabinets/ConvolutionCabBase.h"
#include "components/cabinets/dsp/ControlRoomShelf.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class ControlRoom : public ConvolutionCabBase {
public:
    static constexpr int kChannels = ControlRoomCabinetSet::kMaxMicrophones;
    static constexpr float kMinimumDb = -60.0f;
    static constexpr float kMaximumDb = -10.0f;
    // The shelving corners and the rate the shelves are designed for.
    static constexpr float kShelfRate = 96000.0f;
    static constexpr float kLowCorner = 0.5538941f;
    static constexpr float kHighCorner = 0.5854446f;
    static constexpr int32_t kNoSetRate = 44100;

    ControlRoom();

    // Fader position x -> linear channel gain (D(20x - 20) - 0.1) / 0.9.
    static float faderGain(float x);

    void setParamFader(int k, float x);
    void setParamPan(int k, float x);
    void setParamMute(int k, bool on);
    void setParamSolo(int k, bool on);
    bool getParamMute(int k) const;
    bool getParamSolo(int k) const;
    void setParamBass(float x);
    void setParamTreble(float x);
    void setParamSetup(int id);

    const ControlRoomCabinetSet* currentSet() const { return m_set.load(std::memory_order_acquire); }
    float channelGain(int k) const { return m_gain[k].load(std::memory_order_relaxed); }
    uint32_t soloMask() const { return m_soloMask.load(std::memory_order_relaxed); }
    bool isAudible(int k) const;

protected:
    bool init() override;
    void release() override;
    void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override;

private:
    std::atomic<float> m_gain[kChannels];
    std::atomic<float> m_pan[kChannels];
    std::atomic<bool> m_mute[kChannels];
    std::atomic<bool> m_solo[kChannels];
    std::atomic<uint32_t> m_soloMask{0};
    std::atomic<const ControlRoomCabinetSet*> m_set{nullptr};
    std::atomic<float> m_bass{0.5f};
    std::atomic<float> m_treble{0.5f};
    ControlRoomShelf m_shelf;
};

} // namespace OVN::DSP

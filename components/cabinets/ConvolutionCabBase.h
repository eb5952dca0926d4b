#pragma once
// The cabinet variant of the convolution engine: stereo or mono-summed convolution with a
// zero-latency hand-over between responses, the ambience stage, the output peak meter and the
// amplifiers in front of the cabinet that learn which cabinet follows them.
//
// Threads: process and processControl on the audio thread; the listener list, setParamAir and
// getPeaks on the user-interface thread; the rest as in ConvolutionBase. The audio thread only
// tries the listener lock: a busy list delays the notification by a block.

#include "components/cabinets/Air_VT.h"
#include "components/cabinets/ConvolutionBase.h"
#include "dsp/amps/SpeakerLoadRecord.h"
#include "engine/dsp/ParameterRamp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace OVN::VLTR::COMP {
class ComponentAudioBase;
}

namespace OVN::DSP {

class ConvolutionCabBase : public ConvolutionBase {
public:
    // What the amplifiers are told when no cabinet follows them.
    static constexpr int32_t kNoCabinet = SpeakerLoadRecord::kFlatKind;

    ConvolutionCabBase(float minimumDb, float maximumDb, bool rebuildAfterPrepare);
    ~ConvolutionCabBase() override;

    // Audio thread: frames <= the prepared block size; inputs and outputs may be the same.
    void process(const float* const* input, float* const* output, int32_t frames);
    // Audio thread, once per internal block after process.
    void processControl();

    void setParamAir(float air);
    float getParamAir() const { return m_air.load(std::memory_order_relaxed); }
    // The peaks since the last call; both are 0 afterwards.
    void getPeaks(float& left, float& right);

    // ---- cabinet listeners (user-interface thread) ----
    void clearCabinetListeners();
    void addCabinetListener(OVN::VLTR::COMP::ComponentAudioBase* amplifier);
    std::vector<OVN::VLTR::COMP::ComponentAudioBase*> cabinetListeners();
    // Tells each listener the matching id and record while the engine runs.
    void notifyCabinetListeners();
    // Tells each listener that no cabinet follows.
    void notifyCabinetListenersNone();
    // Off: leave and switch-off no longer notify the listeners.
    void setNotifyWhenOff(bool on) { m_notifyWhenOff.store(on); }
    bool notifiesWhenOff() const { return m_notifyWhenOff.load(); }
    int32_t matchingId() const { return m_matchingId.load(); }
    const SpeakerLoadRecord* matchingRecord() const { return m_matchingRecord.load(); }

    Air_VT& airStage() { return m_airStage; }
    const ParameterRamp<4>& inputFade() const { return m_inputFade; }

protected:
    // Derived classes: what the listeners are told next (the next control pass tells them).
    void setMatching(int32_t id, const SpeakerLoadRecord* record);

    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t factor) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    void notify(bool none);
    void freeStandbyInput();

    std::mutex m_listenerMutex;
    std::unique_ptr<std::vector<OVN::VLTR::COMP::ComponentAudioBase*>> m_listeners;
    std::atomic<int32_t> m_matchingId{kNoCabinet};
    std::atomic<const SpeakerLoadRecord*> m_matchingRecord{nullptr};
    std::atomic<bool> m_notifyWhenOff{true};
    std::atomic<float> m_air{0.5f};
    Air_VT m_airStage;
    std::atomic<float> m_peakLeft{0.0f};
    std::atomic<float> m_peakRight{0.0f};
    float* m_standbyInput[2] = {nullptr, nullptr};
    ParameterRamp<4> m_inputFade;
};

} // namespace OVN::DSP

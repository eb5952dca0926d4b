#pragma once
// The matched cabinet pro's DSP: a cabinet convolution whose impulse response is a blend of
// the chosen cabinet's close response and its room response. The audio binding hands both
// over when the cabinet or its variation changes (user-interface thread); they are converted
// to the rate the convolution runs at, and the engine's background worker asks for the blend
// whenever it rebuilds. process and processControl run on the audio thread (engine base).

#include "components/cabinets/ConvolutionCabBase.h"
#include "components/cabinets/MatchedCabinetProResponses.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class MatchedCabinetPro : public ConvolutionCabBase {
public:
    // Output volume range of the normalised "Volume".
    static constexpr float kMinimumDb = -21.0f;
    static constexpr float kMaximumDb = 9.0f;
    // A change of cabinet or blend cross-fades over this long rather than the engine's 20 ms.
    static constexpr double kResponseCrossFadeSeconds = 0.15;
    static constexpr float kInitialCrossfade = 0.5f;

    MatchedCabinetPro();

    // Any thread: the cabinet/room blend, 0 (cabinet only) to 1 (room only). A new value
    // rebuilds the response at once and flags the change for the binding's settle timer.
    void setParamCrossfader(float x);
    float getParamCrossfader() const { return m_crossfader.load(std::memory_order_relaxed); }
    bool isCrossfaderChanged() const { return m_crossfaderChanged.load(std::memory_order_acquire); }
    void clearCrossfaderChanged() { m_crossfaderChanged.store(false, std::memory_order_release); }

    // User-interface thread: a new pair of responses with their sample rates. Once prepared
    // they are converted at once and a rebuild is requested; before, at the next preparation.
    void setImpulseResponses(const AB::AudioBlock& cabinet, float cabinetRate, const AB::AudioBlock& room,
                             float roomRate);

    const MatchedCabinetProResponses& responses() const { return m_responses; }
    // The rate of the last preparation that found responses (0 before).
    float preparedRate() const { return m_preparedRate; }
    int32_t crossFadeBlocks() const { return m_crossFadeBlocks; }

    // Where a meter shows an output peak v (read with getPeaks): min(1, sqrt(v)). The panels
    // of the convolution cabinets and of the loop recorder share this scale.
    static float meterPosition(float peak);

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t factor) override;
    void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override;

private:
    std::atomic<float> m_crossfader{kInitialCrossfade};
    std::atomic<bool> m_crossfaderChanged{false};
    MatchedCabinetProResponses m_responses;
    float m_preparedRate = 0.0f;
};

} // namespace OVN::DSP

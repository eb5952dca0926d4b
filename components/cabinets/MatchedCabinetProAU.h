#pragma once
// Audio binding of the matched cabinet pro: the convolution cabinet binding around the unit's
// DSP, its parameters ("Learn", "Volume", "X-Fade", "Cabinet", "Cab A/B", "Stereo") with their
// adaptors, and the loading of the chosen cabinet's two impulse-response files, which happens
// on the thread that applies "Cabinet" or "Cab A/B" (the user-interface thread: neither is
// automated or modulated). The settle step runs on the user-interface timer.

#include "components/cabinets/ComponentAudioConvolutionCab.h"
#include "components/cabinets/MatchedCabinetProAdaptorDouble.h"
#include "components/cabinets/dsp/MatchedCabinetPro.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace OVN::VLTR::COMP {

class MatchedCabinetProAU : public ComponentAudioConvolutionCab<OVN::DSP::MatchedCabinetPro> {
public:
    using Dsp = OVN::DSP::MatchedCabinetPro;
    // The cabinet index before any is chosen: it has no files, so the first value loads.
    static constexpr int32_t kNoCabinet = 26;
    static constexpr int32_t kCabinetSteps = 1000;
    // Timer ticks after the last cross-fade change before one more rebuild.
    static constexpr int32_t kSettleTicks = 2;
    static constexpr int32_t kTimerEvent = 2;
    static constexpr uint32_t kLearnFlags = 0x2 | 0x80;

    MatchedCabinetProAU();

    // The content folder that holds the "Matched Cabinet Pro" folder of response files. Set
    // once at start-up, before units load responses.
    static void setContentFolder(const std::filesystem::path& folder);
    static std::filesystem::path responseFolder();

    bool isStereoSwitchable() const override { return true; }

    void createParameters() override;
    void defineParameterDefaults() override;
    void loadDefaultPreset() override;

    // Loads both response files when the value differs from the current one.
    void setParamCabinet(int index);
    int getParamCabinet() const { return m_cabinetIndex; }
    void setParamCabinetVariation(bool variationB);
    bool getParamCabinetVariation() const { return m_variationB; }

    // A user-interface timer tick (event kind 2): once the cross-fade has stopped changing
    // for two ticks, one more rebuild. False for other kinds.
    bool handleTimerEvent(int32_t kind);

    // Counts the response-file loads that reached the DSP (for the panel's busy state).
    int32_t loadCount() const { return m_loadCount; }
    // Counts the attempts to read response files.
    int32_t readAttempts() const { return m_readAttempts; }

    // The offered cabinets: every index of the cabinet table, ascending.
    static int32_t smallestOfferedCabinet() { return 0; }

    // "%.0f%% Cabinet / %.0f%% Room" of 100 - r and r, r = round(100 x).
    static void crossfadeText(float value, std::string& text, ParameterOwner* owner);
    // "%+5.1fdB" of 30x - 21.
    static void volumeText(float value, std::string& text, ParameterOwner* owner);
    // "%2.2f" of 1 + 9x.
    static void cabinetText(float value, std::string& text, ParameterOwner* owner);

private:
    void loadResponses();

    using Float = IdentityValueConverter;
    EffectValueChangeAdaptorDouble<Dsp, BoolValueConverter> m_learn;
    EffectValueChangeAdaptorDouble<Dsp, Float> m_volume;
    EffectValueChangeAdaptor<Dsp, Float> m_crossfade;
    MatchedCabinetProAdaptorDouble<int, LinearValueConverter<int>> m_cabinet;
    MatchedCabinetProAdaptorDouble<bool, BoolValueConverter> m_variation;
    EffectValueChangeAdaptor<Dsp, BoolValueConverter> m_stereo;

    int32_t m_cabinetIndex = kNoCabinet;
    bool m_variationB = false;
    int32_t m_settleCounter = 0;
    bool m_settlePending = false;
    int32_t m_loadCount = 0;
    int32_t m_readAttempts = 0;
};

} // namespace OVN::VLTR::COMP

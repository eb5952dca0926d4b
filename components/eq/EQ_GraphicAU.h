#pragma once
// Audio binding of the graphic equaliser: the equaliser effect object, one value adaptor per
// parameter and the parameters in their stored order, plus the curve and band-text queries
// of the unit's panel. Parameters are made on the user-interface thread; the adaptors run on
// whichever thread changes a parameter; process and control on the audio thread.

#include "components/eq/EQ_GraphicAudioData.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/IdentityValueConverter.h"

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

class EQ_GraphicAU : public ComponentAudio<EQ_GraphicAudioData> {
public:
    using Dsp = EQ_GraphicAudioData;

    EQ_GraphicAU();
    ~EQ_GraphicAU() override;

    ProcessFunction processFunction() override { return &process; }
    ControlFunction controlFunction() override { return &control; }
    void createParameters() override;

    // User-interface thread.
    bool curveChanged() const { return m_effect.curveChanged(); }
    bool frequenciesChanged() const { return m_effect.frequenciesChanged(); }
    void computeResponseCurve(int* heights, int width, int height) { m_effect.computeResponseCurve(heights, width, height); }
    std::string bandFrequencyText(int band) const { return m_effect.bandFrequencyText(band); }

    static void minFrequencyText(float normalized, std::string& text, ParameterOwner* owner);
    static void maxFrequencyText(float normalized, std::string& text, ParameterOwner* owner);
    static void gainRangeText(float normalized, std::string& text, ParameterOwner* owner);
    static void bandText(float normalized, std::string& text, ParameterOwner* owner);

private:
    static void process(void* effect, int32_t frames, const SignalRecord& record);
    static void control(void* effect);

    using Knob = EffectValueChangeAdaptor<Dsp, IdentityValueConverter>;

    Knob m_output;
    Knob m_minFrequency;
    Knob m_maxFrequency;
    Knob m_gainRange;
    Knob m_bands[OVN::DSP::EQ_Graphic::kBands];
};

} // namespace OVN::VLTR::COMP

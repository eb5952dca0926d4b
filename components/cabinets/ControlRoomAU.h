#pragma once
// Audio binding of the control room: the convolution cabinet binding around the control
// room's DSP with one value adaptor per parameter, the parameters in their stored order and
// their built-in defaults. Parameters run on the user-interface thread; the adaptors on
// whichever thread changes a parameter.

#include "components/cabinets/ComponentAudioConvolutionCab.h"
#include "engine/parameters/EffectValueChangeAdaptorDoubleIdx.h"
#include "engine/parameters/EffectValueChangeAdaptorIdx.h"
#include "components/cabinets/dsp/ControlRoom.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"

#include <memory>
#include <string>
#include <vector>

namespace OVN::VLTR::COMP {

class ControlRoomAU : public ComponentAudioConvolutionCab<OVN::DSP::ControlRoom> {
public:
    using Dsp = OVN::DSP::ControlRoom;
    static constexpr int32_t kSetupSteps = 1000;
    static constexpr float kDefaultVolume = 0.8f;

    ControlRoomAU();

    bool isStereoSwitchable() const override { return true; }
    void createParameters() override;
    void defineParameterDefaults() override;

    // Display texts.
    static void learnText(float x, std::string& text, ParameterOwner* owner);
    static void volumeText(float x, std::string& text, ParameterOwner* owner);
    static void gainText(float x, std::string& text, ParameterOwner* owner);
    static void panText(float x, std::string& text, ParameterOwner* owner);
    static void setupText(float x, std::string& text, ParameterOwner* owner);
    static void airText(float x, std::string& text, ParameterOwner* owner);
    static void shelfText(float x, std::string& text, ParameterOwner* owner);

private:
    using Bool = BoolValueConverter;
    using Float = IdentityValueConverter;

    EffectValueChangeAdaptorDouble<OVN::DSP::ConvolutionBase, Bool> m_learn;
    EffectValueChangeAdaptorDouble<OVN::DSP::ConvolutionBase, Float> m_volume;
    std::vector<std::unique_ptr<EffectValueChangeAdaptorIdx<Dsp, Float>>> m_gains;
    std::vector<std::unique_ptr<EffectValueChangeAdaptorIdx<Dsp, Float>>> m_pans;
    std::vector<std::unique_ptr<EffectValueChangeAdaptorDoubleIdx<Dsp, Bool>>> m_mutes;
    std::vector<std::unique_ptr<EffectValueChangeAdaptorDoubleIdx<Dsp, Bool>>> m_solos;
    EffectValueChangeAdaptor<Dsp, LinearValueConverter<int>> m_setup;
    EffectValueChangeAdaptor<OVN::DSP::ConvolutionBase, Bool> m_stereo;
    EffectValueChangeAdaptor<OVN::DSP::ConvolutionCabBase, Float> m_air;
    EffectValueChangeAdaptor<Dsp, Float> m_bass;
    EffectValueChangeAdaptor<Dsp, Float> m_treble;
};

} // namespace OVN::VLTR::COMP

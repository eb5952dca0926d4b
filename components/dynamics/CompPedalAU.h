#pragma once
// Audio binding of the stomp compressor: the compressor DSP with its side-chain routing, one
// value adaptor per parameter and the parameters in their stored order. Parameters are made
// on the user-interface thread; the adaptors run on whichever thread changes a parameter.

#include "components/dynamics/ComponentAudioSideChain.h"
#include "components/dynamics/dsp/CompressorPedal.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/IdentityValueConverter.h"

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

class CompPedalAU : public ComponentAudioSideChain<OVN::DSP::CompressorPedal> {
public:
    using Dsp = OVN::DSP::CompressorPedal;

    CompPedalAU();
    ~CompPedalAU() override;

    void createParameters() override;

    static void attackText(float normalized, std::string& text, ParameterOwner* owner);
    static void releaseText(float normalized, std::string& text, ParameterOwner* owner);

private:
    using Knob = EffectValueChangeAdaptor<Dsp, IdentityValueConverter>;
    using Switch = EffectValueChangeAdaptor<Dsp, BoolValueConverter>;

    Knob m_output;
    Knob m_sustain;
    Knob m_attack;
    Knob m_release;
    Knob m_threshold;
    Switch m_sideChain;
};

} // namespace OVN::VLTR::COMP

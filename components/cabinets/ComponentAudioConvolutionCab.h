#pragma once
// Audio binding of a convolution cabinet (D derived from ConvolutionCabBase): the process and
// control functions, and the amplifiers in front of the cabinet, which are told which
// cabinet follows them whenever the signal flow changes. The process and control functions
// run on the audio thread; everything else on the user-interface thread.

#include "components/cabinets/ComponentAudioConvolution.h"
#include "components/cabinets/ConvolutionCabBase.h"
#include "engine/comp/SignalRecord.h"
#include "engine/dsp/EffectBase.h"

#include <type_traits>

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudioConvolutionCab : public ComponentAudioConvolution<D> {
    static_assert(std::is_base_of_v<OVN::DSP::ConvolutionCabBase, D>, "the DSP class must be a convolution cabinet");

public:
    // What the neighbours of a unit are to a cabinet.
    static constexpr int32_t kAmplifierRole = 1;
    static constexpr int32_t kCabinetRole = 2;

    int32_t stageKind() const override { return kCabinetRole; }
    ProcessFunction processFunction() override { return &processCabinet; }
    ControlFunction controlFunction() override { return &controlCabinet; }

    // Rebuilds the list of amplifiers in front of the cabinet, back to the previous cabinet or
    // the start of the chain, and tells them which cabinet follows (none while it is off).
    void signalFlowChanged()
    {
        D& cab = this->dsp();
        cab.clearCabinetListeners();
        if (Component* owner = this->owner()) {
            for (Component* unit = owner->previousUnit(false); unit != nullptr; unit = unit->previousUnit(false)) {
                ComponentAudioBase* binding = unit->audio();
                if (binding == nullptr)
                    continue;
                if (binding->stageKind() == kCabinetRole)
                    break;
                if (binding->stageKind() == kAmplifierRole)
                    cab.addCabinetListener(binding);
            }
        }
        const int32_t state = cab.switchState();
        if (state != OVN::DSP::EffectBase::kSwitchingOff && state != OVN::DSP::EffectBase::kOn)
            cab.notifyCabinetListenersNone();
        else
            cab.notifyCabinetListeners();
    }
    // Taken into a new process list: the signal order may have changed.
    void linkRackUnits() override { signalFlowChanged(); }

    void leaveRack() override
    {
        ComponentAudioConvolution<D>::leaveRack();
        D& cab = this->dsp();
        cab.cancelImpulseResponseHandOver();
        this->cancelBackground();
        cab.notifyCabinetListenersNone();
        cab.setNotifyWhenOff(false);
    }

private:
    static void processCabinet(void* effect, int32_t frames, const SignalRecord& record)
    {
        auto* cab = static_cast<D*>(effect);
        const int32_t state = cab->switchState();
        if (record.buffers.size() < 2 ||
            (state != OVN::DSP::EffectBase::kSwitchingOff && state != OVN::DSP::EffectBase::kOn))
            return;
        float* io[2] = {record.buffers[0], record.buffers[1]};
        cab->process(io, io, frames);
    }
    static void controlCabinet(void* effect) { static_cast<D*>(effect)->processControl(); }
};

} // namespace OVN::VLTR::COMP

#pragma once
// The part of every modulatable core that does not depend on its channel and parameter
// counts: the effect-core interface, the display texts and the choice of the internal rate.
// The rate helpers are pure functions, callable from any thread.

#include "cores/framework/ModulatableComponent.h"
#include "cores/framework/ParameterStringProvider.h"
#include "engine/dsp/IDSPCore.h"

#include <cstdint>

namespace ovn::sonbrix::dsp {

class ModulatableDSPCoreBase : public OVN::FXPLUGIN::IDSPCore,
                               public ParameterStringProvider,
                               public ModulatableComponent {
public:
    // k of the internal target rate 44100 * 2^k Hz.
    enum TargetSampleRate : int32_t {
        kTarget44100 = 0,
        kTarget88200 = 1,
        kTarget176400 = 2,
    };

    static constexpr double kBaseRate = 44100.0;

    // The power of two that brings rate nearest, on a logarithmic scale, to 44100 * 2^k (below
    // 1 when the host runs faster than the target).
    static float oversamplingFactorFor(TargetSampleRate k, float rate);
    // Whole internal blocks of a smoothing time: at least 1.
    static int32_t smoothingBlocks(int32_t smoothingTimeMs, float internalRate, int32_t internalBlockSize);

protected:
    explicit ModulatableDSPCoreBase(int32_t componentValue) : ModulatableComponent(componentValue) {}
};

} // namespace ovn::sonbrix::dsp

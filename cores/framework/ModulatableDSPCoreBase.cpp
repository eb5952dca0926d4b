#include "cores/framework/ModulatableDSPCoreBase.h"

#include <cmath>

namespace ovn::sonbrix::dsp {

float ModulatableDSPCoreBase::oversamplingFactorFor(TargetSampleRate k, float rate)
{
    const double target = std::exp2(static_cast<double>(k)) * kBaseRate;
    // std::round takes halves away from zero, so a rate exactly between two powers picks the
    // faster internal rate.
    return static_cast<float>(std::exp2(std::round(std::log2(target / static_cast<double>(rate)))));
}

int32_t ModulatableDSPCoreBase::smoothingBlocks(int32_t smoothingTimeMs, float internalRate, int32_t internalBlockSize)
{
    if (internalBlockSize < 1 || !(internalRate > 0.0f))
        return 1;
    const float blocks = static_cast<float>(smoothingTimeMs) / 1000.0f * internalRate
                             / static_cast<float>(internalBlockSize)
                         + 0.5f;
    const auto n = static_cast<int32_t>(blocks);
    return n < 2 ? 1 : n;
}

} // namespace ovn::sonbrix::dsp

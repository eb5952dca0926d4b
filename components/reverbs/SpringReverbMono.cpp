#include "components/reverbs/SpringReverbMono.h"

#include <algorithm>

namespace OVN::DSP {

namespace {

// One short and one long spring.
constexpr SpringReverbBase<2>::SpringConstants kSpringConstants[2] = {
    {1.0f, 120.0f, 0.9f, 1.15f, 1.135f},
    {1.29f, 116.0f, 0.9f, 1.5f, 1.135f},
};

} // namespace

bool SpringReverbMono::init()
{
    setSpringConstants(kSpringConstants);
    return SpringReverbBase<2>::init();
}

void SpringReverbMono::process(const float* input, float* wet, int32_t frames)
{
    if (!hasBuffers()) {
        std::fill_n(wet, frames > 0 ? frames : 0, 0.0f);
        return;
    }
    beginSpan();
    for (int32_t i = 0; i < frames; ++i)
        wet[i] = processSample(input[i]);
}

} // namespace OVN::DSP

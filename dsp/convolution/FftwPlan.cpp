#include "dsp/convolution/FftwPlan.h"

#include <fftw3.h>

#include <bit>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace OVN::DSP {

namespace {

constexpr int kSizeSlots = std::countr_zero(unsigned(FftwPlan::kMaxSize)) + 1;

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};

// FFTW's planner is not thread-safe (execution is): plans are made under one lock.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

const FftwPlan* FftwPlan::get(int32_t size)
{
    if (size < kMinSize || size > kMaxSize || !std::has_single_bit(unsigned(size)))
        return nullptr;
    // Plans live as long as the process: every convolver of the process shares them.
    static std::unique_ptr<FftwPlan> plans[kSizeSlots];
    const int slot = std::countr_zero(unsigned(size));
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (plans[slot])
        return plans[slot].get();

    void* scratch = nullptr;
    if (posix_memalign(&scratch, kAlignment, 4 * size_t(size) * sizeof(float)) != 0)
        return nullptr;
    std::unique_ptr<void, AlignedFree> buffer(scratch);
    auto* in = static_cast<fftwf_complex*>(scratch);
    fftwf_complex* out = in + size;
    // Input kept (the callers' arrays are const) and no work buffers: execution allocates nothing.
    const unsigned flags = FFTW_ESTIMATE | FFTW_PRESERVE_INPUT | FFTW_NO_BUFFERING;
    fftwf_plan forward = fftwf_plan_dft_1d(size, in, out, FFTW_FORWARD, flags);
    fftwf_plan backward = fftwf_plan_dft_1d(size, in, out, FFTW_BACKWARD, flags);
    if (forward == nullptr || backward == nullptr) {
        if (forward)
            fftwf_destroy_plan(forward);
        if (backward)
            fftwf_destroy_plan(backward);
        return nullptr;
    }
    plans[slot].reset(new FftwPlan(size, forward, backward));
    return plans[slot].get();
}

FftwPlan::~FftwPlan()
{
    fftwf_destroy_plan(m_forward);
    fftwf_destroy_plan(m_backward);
}

void FftwPlan::forward(const float* in, float* out) const
{
    // FFTW's execute takes a non-const input; the plan preserves it.
    fftwf_execute_dft(m_forward, reinterpret_cast<fftwf_complex*>(const_cast<float*>(in)),
                      reinterpret_cast<fftwf_complex*>(out));
}

void FftwPlan::backward(const float* in, float* out) const
{
    fftwf_execute_dft(m_backward, reinterpret_cast<fftwf_complex*>(const_cast<float*>(in)),
                      reinterpret_cast<fftwf_complex*>(out));
}

} // namespace OVN::DSP

#include "tdsp/util/FFTSpec.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <new>

namespace Util {

namespace {

// FFTW's planner is not re-entrant: every plan of this library is made under one mutex.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

FFTSpec::FFTSpec(unsigned order)
    : m_order(order)
    , m_size(std::size_t{1} << order)
    , m_workSize((m_size + 2) * sizeof(float))
{
    std::lock_guard<std::mutex> guard(plannerMutex());
    // Plans are made once on scratch arrays and then run on the caller's arrays (new-array
    // execution), so they must not assume any alignment.
    auto* time = static_cast<float*>(fftwf_malloc(m_size * sizeof(float)));
    auto* spectrum = static_cast<float*>(fftwf_malloc(m_workSize));
    if (time == nullptr || spectrum == nullptr) {
        fftwf_free(time);
        fftwf_free(spectrum);
        throw std::bad_alloc();
    }
    const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    fftwf_iodim64 dim{static_cast<ptrdiff_t>(m_size), 1, 1};
    m_forwardPlan = fftwf_plan_guru64_dft_r2c(1, &dim, 0, nullptr, time,
                                              reinterpret_cast<fftwf_complex*>(spectrum), flags);
    m_inversePlan = fftwf_plan_guru64_dft_c2r(1, &dim, 0, nullptr,
                                              reinterpret_cast<fftwf_complex*>(spectrum), time, flags);
    fftwf_free(time);
    fftwf_free(spectrum);
    if (m_forwardPlan == nullptr || m_inversePlan == nullptr) {
        if (m_forwardPlan)
            fftwf_destroy_plan(static_cast<fftwf_plan>(m_forwardPlan));
        if (m_inversePlan)
            fftwf_destroy_plan(static_cast<fftwf_plan>(m_inversePlan));
        throw std::bad_alloc();
    }
}

FFTSpec::~FFTSpec()
{
    std::lock_guard<std::mutex> guard(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_forwardPlan));
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_inversePlan));
}

void FFTSpec::forward(const float* src, float* dst, std::uint8_t* work) const
{
    auto* spectrum = reinterpret_cast<float*>(work);
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(m_forwardPlan), const_cast<float*>(src),
                          reinterpret_cast<fftwf_complex*>(spectrum));
    std::memcpy(dst, spectrum, m_workSize);
}

void FFTSpec::inverse(const float* src, float* dst, std::uint8_t* work) const
{
    // The complex-to-real transform overwrites its input: run it on a copy in the work memory.
    auto* spectrum = reinterpret_cast<float*>(work);
    std::memmove(spectrum, src, m_workSize);
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(m_inversePlan),
                          reinterpret_cast<fftwf_complex*>(spectrum), dst);
    const float scale = 1.0f / static_cast<float>(m_size);
    for (std::size_t i = 0; i < m_size; ++i)
        dst[i] *= scale;
}

} // namespace Util

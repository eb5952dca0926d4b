#pragma once
// An out-of-place complex FFT of one power-of-two size on interleaved data (re, im, re,
// im...), backed by FFTW (single precision). Out of place because FFTW's in-place plans
// allocate work buffers while they run. Plans are made once per size and shared by every user:
// get runs on a loading thread and may allocate; forward and backward run on the audio
// thread, allocate nothing and may run on several threads at once.

#include <cstddef>
#include <cstdint>

struct fftwf_plan_s;

namespace OVN::DSP {

class FftwPlan {
public:
    static constexpr int32_t kMinSize = 16;
    static constexpr int32_t kMaxSize = 1 << 16;
    // FFTW runs a plan on new arrays of the alignment it was made with.
    static constexpr size_t kAlignment = 64;

    // The shared plan of that size (a power of two in [kMinSize, kMaxSize]), or null when the
    // size is out of range or FFTW could not plan it.
    static const FftwPlan* get(int32_t size);

    ~FftwPlan();
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    int32_t size() const { return m_size; }
    // X[k] = sum x[j] e^(-2 pi i jk/n), unnormalised; in and out: 2n interleaved floats
    // each, 64-byte aligned, not overlapping. in is left unchanged.
    void forward(const float* in, float* out) const;
    // x[j] = sum X[k] e^(+2 pi i jk/n), unnormalised (n times the inverse).
    void backward(const float* in, float* out) const;

private:
    FftwPlan(int32_t size, fftwf_plan_s* forward, fftwf_plan_s* backward)
        : m_size(size), m_forward(forward), m_backward(backward) {}

    int32_t m_size;
    fftwf_plan_s* m_forward;
    fftwf_plan_s* m_backward;
};

} // namespace OVN::DSP

#pragma once
// The transform record of one FFT order: a real FFT of 2^order points, forward to the packed
// spectrum of N/2 + 1 complex values (interleaved re/im) and inverse back, the inverse divided
// by N. Made on the control side (under the pool's lock); transforms run on any one thread at a
// time with the pool's shared work buffer.

#include <cstddef>
#include <cstdint>

namespace Util {

class FFTSpec {
public:
    // Builds the record for 2^order points; throws std::bad_alloc when memory runs out.
    explicit FFTSpec(unsigned order);
    ~FFTSpec();
    FFTSpec(const FFTSpec&) = delete;
    FFTSpec& operator=(const FFTSpec&) = delete;

    unsigned order() const { return m_order; }
    std::size_t size() const { return m_size; }
    // Bytes of work memory one transform needs.
    std::size_t workSize() const { return m_workSize; }

    // src: N samples; dst: N + 2 floats. src and dst may be the same array.
    void forward(const float* src, float* dst, std::uint8_t* work) const;
    // src: N + 2 floats; dst: N samples. src and dst may be the same array.
    void inverse(const float* src, float* dst, std::uint8_t* work) const;

private:
    unsigned m_order;
    std::size_t m_size;
    std::size_t m_workSize;
    void* m_forwardPlan = nullptr;
    void* m_inversePlan = nullptr;
};

} // namespace Util

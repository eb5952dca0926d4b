#pragma once
// Four-lane float helpers for the converter's inner loops (GCC/Clang vector extensions, so the
// same code maps to SSE on x86-64 and NEON on ARM). Internal to the converter.

#include <cstdint>
#include <cstring>

namespace OVN::DSP::detail {

using Float4 = float __attribute__((vector_size(16)));

inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 splat4(float x) { return Float4{x, x, x, x}; }

inline float sum4(Float4 v) { return (v[0] + v[2]) + (v[1] + v[3]); }

// Sum of a[i] * b[i] for i < count; count is a multiple of 4.
inline float dot(const float* a, const float* b, uint32_t count)
{
    Float4 acc0 = splat4(0.0f);
    Float4 acc1 = splat4(0.0f);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        acc0 += load4(a + i) * load4(b + i);
        acc1 += load4(a + i + 4) * load4(b + i + 4);
    }
    if (i < count)
        acc0 += load4(a + i) * load4(b + i);
    return sum4(acc0 + acc1);
}

} // namespace OVN::DSP::detail

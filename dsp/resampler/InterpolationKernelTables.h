#pragma once
// Coefficients of the arbitrary-ratio converter's interpolation kernels, one row per unit
// segment s of the distance r from the centre: K(r) = sum over l of row[l] * r^l on s <= r < s + 1.
// Single-precision values, as the kernels are used.

#include <cstdint>

namespace OVN::DSP::detail {

// Four-point cubic convolution kernel with a = -0.5.
inline constexpr float kCubic4[2][4] = {
    {1.0f, 0.0f, -2.5f, 1.5f},
    {2.0f, -4.0f, 2.5f, -0.5f},
};

// Six-point cubic convolution kernel.
inline constexpr float kCubic6[3][4] = {
    {1.0f, 0.0f, static_cast<float>(-7.0 / 3.0), static_cast<float>(4.0 / 3.0)},
    {2.5f, static_cast<float>(-59.0 / 12.0), 3.0f, static_cast<float>(-7.0 / 12.0)},
    {-1.5f, 1.75f, static_cast<float>(-2.0 / 3.0), static_cast<float>(1.0 / 12.0)},
};

// Eight-point quintic kernel.
inline constexpr float kQuintic8[4][6] = {
    {1.0f, 0.0f, -1.8730240f, -0.08351080f, 1.5748460f, -0.61831123f},
    {0.45144168f, 3.1043379f, -8.8460369f, 7.7340808f, -2.8158584f, 0.37203491f},
    {9.0093861f, -21.727526f, 19.652700f, -8.4814081f, 1.7671506f, -0.14338401f},
    {-5.9098186f, 10.349684f, -6.8808832f, 2.2046340f, -0.34358960f, 0.02096443f},
};

} // namespace OVN::DSP::detail

#pragma once
// The element-wise functions of the amplifier cores' recurrent networks, in single precision:
// the bounded identity phi, a rational tanh and the logistic gate built on it. Pure inline
// functions, called per sample on the audio thread.

#include <cmath>

namespace ovn::sonbrix::dsp::network {

// phi(v) = v / sqrt(1 + v^2): linear near 0, bounded by +-1.
inline float phi(float v) { return v / std::sqrt(1.0f + v * v); }

// tanh as a 13/6 rational approximation (error about 1e-7) with the argument clamped where
// the result is 1 to float precision; tiny arguments pass unchanged.
inline float tanhApprox(float v)
{
    constexpr float kClamp = 7.90531111f;
    constexpr float kTiny = 0.0004f;
    if (std::fabs(v) < kTiny)
        return v;
    const float x = v > kClamp ? kClamp : (v < -kClamp ? -kClamp : v);
    const float x2 = x * x;
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    p = p * x;
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return p / q;
}

// sigma(v) = 0.5 tanh(v / 2) + 0.5, the logistic function.
inline float sigma(float v) { return 0.5f * tanhApprox(0.5f * v) + 0.5f; }

} // namespace ovn::sonbrix::dsp::network

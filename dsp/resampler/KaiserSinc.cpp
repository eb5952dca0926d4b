#include "dsp/resampler/KaiserSinc.h"

#include <cmath>
#include <numbers>

namespace OVN::DSP {

double besselI0(double y)
{
    const double a = std::fabs(y);
    if (a < 3.75) {
        const double t = (a / 3.75) * (a / 3.75);
        return 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492
                   + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    const double u = 3.75 / a;
    const double series = 0.39894228 + u * (0.01328592 + u * (0.00225319 + u * (-0.00157565
                        + u * (0.00916281 + u * (-0.02057706 + u * (0.02635537
                        + u * (-0.01647633 + u * 0.00392377)))))));
    return std::exp(a) / std::sqrt(a) * series;
}

float kaiserSinc(float x, unsigned length, float shape)
{
    if (x == 0.0f)
        return 1.0f;
    const double relative = 2.0 * static_cast<double>(x) / static_cast<double>(length);
    const double inside = 1.0 - relative * relative;
    // Beyond the window's ends the square root has no real value: the window is zero there.
    if (!(inside >= 0.0))
        return 0.0f;
    const double px = std::numbers::pi * static_cast<double>(x);
    const double window = besselI0(static_cast<double>(shape) * std::sqrt(inside)) / besselI0(shape);
    return static_cast<float>(std::sin(px) / px * window);
}

} // namespace OVN::DSP

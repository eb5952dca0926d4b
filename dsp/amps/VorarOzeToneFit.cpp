#include "dsp/amps/VorarOzeToneFit.h"

#include <cmath>

namespace OVN::DSP::VorarOzeToneFit {

namespace {

constexpr double kToneOffset = 1.0101;

#define FIT_TABLE(name, count, ...) constexpr double name[count][kVolumeDegree + 1][kToneDegree + 1] = __VA_ARGS__;
#include "tools/amps/VorarOzeToneFit.inc"
#undef FIT_TABLE

template <int Count>
void fromVolume(const double (&table)[Count][kVolumeDegree + 1][kToneDegree + 1], double v,
                double (&out)[4][kToneDegree + 1])
{
    for (int k = 0; k < Count; ++k)
        for (int j = 0; j <= kToneDegree; ++j) {
            double sum = 0.0;
            for (int i = kVolumeDegree; i >= 0; --i)
                sum = sum * v + table[k][i][j];
            out[k][j] = sum;
        }
}

} // namespace

double taper(double k)
{
    const double p = (((-13.7052965 * k + 30.459772) * k - 20.580467) * k + 4.3088946) * k + 0.5189113;
    return k * (k * p - 0.0020150018) + 0.0001;
}

Intermediates normalFromVolume(double v)
{
    Intermediates r{};
    fromVolume(kNormal0, v, r.lower);
    fromVolume(kNormal1, v, r.upper);
    return r;
}

Intermediates brightFromVolume(double v)
{
    Intermediates r{};
    fromVolume(kBright0, v, r.lower);
    fromVolume(kBright1, v, r.upper);
    return r;
}

void evaluate(const Intermediates& in, int count, double t, double* values)
{
    const auto& c = t <= 0.5 ? in.lower : in.upper;
    // The tone pot never goes below its end resistance; keep the logarithm finite.
    const double x = std::log(std::fmax(kToneOffset - t, 1e-4));
    for (int k = 0; k < count && k < 4; ++k) {
        double sum = 0.0;
        for (int j = kToneDegree; j >= 0; --j)
            sum = sum * x + c[k][j];
        values[k] = sum;
    }
}

} // namespace OVN::DSP::VorarOzeToneFit

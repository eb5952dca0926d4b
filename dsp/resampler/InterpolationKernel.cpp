#include "dsp/resampler/InterpolationKernel.h"

#include "dsp/resampler/InterpolationKernelTables.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace OVN::DSP {

namespace {

template <size_t Rows, size_t Columns>
InterpolationKernel kernelFrom(const float (&table)[Rows][Columns])
{
    InterpolationKernel kernel;
    kernel.resize(static_cast<uint32_t>(2 * Rows), static_cast<uint32_t>(Columns - 1));
    for (uint32_t s = 0; s < Rows; ++s)
        for (uint32_t l = 0; l < Columns; ++l)
            kernel.setCoefficient(s, l, table[s][l]);
    return kernel;
}

} // namespace

InterpolationKernel InterpolationKernel::forQuality(int32_t quality)
{
    switch (std::clamp(quality, 0, kBestQuality)) {
    case 0:
        return kernelFrom(detail::kCubic4);
    case 1:
        return kernelFrom(detail::kCubic6);
    default:
        return kernelFrom(detail::kQuintic8);
    }
}

void InterpolationKernel::resize(uint32_t points, uint32_t order)
{
    // Rows that exist in both shapes keep their coefficients.
    std::vector<float> rows(static_cast<size_t>(points / 2) * (order + 1), 0.0f);
    const uint32_t keptRows = std::min(points, m_points) / 2;
    const uint32_t keptColumns = std::min(order, m_order) + 1;
    for (uint32_t s = 0; s < keptRows; ++s)
        for (uint32_t l = 0; l < keptColumns; ++l)
            rows[s * (order + 1) + l] = m_rows[s * (m_order + 1) + l];
    m_points = points;
    m_order = order;
    m_rows = std::move(rows);
}

double InterpolationKernel::operator()(double x) const
{
    const double r = std::fabs(x);
    const double segment = std::floor(r);
    if (!(segment < static_cast<double>(segments())))
        return 0.0;
    const uint32_t s = static_cast<uint32_t>(segment);
    double value = 0.0;
    for (uint32_t l = m_order + 1; l-- > 0;)
        value = value * r + coefficient(s, l);
    return value;
}

} // namespace OVN::DSP

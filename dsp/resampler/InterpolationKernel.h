#pragma once
// A symmetric piecewise-polynomial interpolation kernel: the arbitrary-ratio converter builds
// its filter table from one. Built on the preparing thread; read-only afterwards.

#include <cstdint>
#include <vector>

namespace OVN::DSP {

class InterpolationKernel {
public:
    // Highest quality the converter offers; every caller in the system asks for it.
    static constexpr int32_t kBestQuality = 2;

    InterpolationKernel() = default;

    // The kernel of a converter quality: 0 = four-point cubic (a = -0.5), 1 = six-point
    // cubic, 2 = eight-point quintic. Qualities outside 0 ... 2 are taken as the nearest one.
    static InterpolationKernel forQuality(int32_t quality);

    // Sizes the table to points / 2 segment rows of order + 1 coefficients, new entries 0
    // (no rows when points < 2).
    void resize(uint32_t points, uint32_t order);

    uint32_t points() const { return m_points; }
    uint32_t order() const { return m_order; }
    uint32_t segments() const { return m_points / 2; }

    // Coefficient of r^power in segment's polynomial (segment < segments(), power <= order()).
    float coefficient(uint32_t segment, uint32_t power) const { return m_rows[segment * (m_order + 1) + power]; }
    void setCoefficient(uint32_t segment, uint32_t power, float value) { m_rows[segment * (m_order + 1) + power] = value; }

    // K(x) = K(|x|): the segment's polynomial in r = |x| itself, 0 from points / 2 on.
    double operator()(double x) const;

private:
    uint32_t m_points = 0;
    uint32_t m_order = 0;
    std::vector<float> m_rows;
};

} // namespace OVN::DSP

#include "dsp/amps/SpeakerLoadFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace OVN::DSP {

namespace {

using Complex = std::complex<double>;

// z = (K + s) / (K - s), divided by Smith's method (scaled by the larger magnitude of the
// denominator's parts). Infinite or NaN intermediates give NaN.
Complex bilinear(double re, double im, double k)
{
    const double nr = k + re, ni = im;
    const double dr = k - re, di = -im;
    Complex z;
    if (std::fabs(dr) >= std::fabs(di)) {
        const double r = di / dr, d = dr + di * r;
        z = {(nr + ni * r) / d, (ni - nr * r) / d};
    } else {
        const double r = dr / di, d = dr * r + di;
        z = {(nr * r + ni) / d, (ni * r - nr) / d};
    }
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
        return {NAN, NAN};
    return z;
}

bool stable(const Complex& pole) { return std::abs(pole) < 1.0; }

constexpr float kCoefficientLimit = 1e6f;

} // namespace

SpeakerLoadFilter::Coefficients SpeakerLoadFilter::flat(const Options& options)
{
    Coefficients c{};
    c.b0[2] = options.gainInNumerators ? options.modelOutputGain : 1.0f;
    c.outputGain = options.gainInNumerators ? 1.0f : options.modelOutputGain;
    return c;
}

SpeakerLoadFilter::Coefficients SpeakerLoadFilter::compute(int kind, const SpeakerLoadRecord* record, float k,
                                                          const Options& options)
{
    if (kind == SpeakerLoadRecord::kFlatKind || record == nullptr)
        return flat(options);
    const float* r = record->values;
    const double K = k;
    const double guard = 0.00031166576 * K;
    const double level = options.gainInNumerators ? static_cast<double>(options.modelOutputGain) * r[23] : 1.0;

    Coefficients c{};
    bool ok = true;
    // Silent sections keep all-zero coefficients: they add nothing, whatever their poles.
    for (int section = 0; section < 2 && options.sectionsAB; ++section) {
        const float* s = r + 9 * section;
        const Complex z1 = bilinear(s[0], s[1], K), z2 = bilinear(s[2], s[3], K);
        // A pole pair never collapses onto the real axis.
        const Complex p1 = bilinear(s[4], std::max<double>(s[5], guard), K);
        const Complex p2 = bilinear(s[6], std::min<double>(s[7], -guard), K);
        const double g = s[8] * level;
        c.b0[section] = static_cast<float>(g);
        c.b1[section] = static_cast<float>(-(z1 + z2).real() * g);
        c.b2[section] = static_cast<float>((z1 * z2).real() * g);
        c.a1[section] = static_cast<float>(-(p1 + p2).real());
        c.a2[section] = static_cast<float>((p1 * p2).real());
        ok = ok && stable(p1) && stable(p2);
    }
    const Complex zc = bilinear(r[18], r[19], K), zp = bilinear(r[20], r[21], K);
    const double g = r[22] * level;
    c.b0[2] = static_cast<float>(g);
    c.b1[2] = static_cast<float>(-zc.real() * g);
    c.a1[2] = static_cast<float>(-zp.real());
    c.outputGain = options.gainInNumerators ? 1.0f : r[23] * options.modelOutputGain;
    ok = ok && stable(zp);

    // Coefficients beyond any real load's range can only come from a damaged record; they
    // would overflow the filter's float arithmetic as surely as a non-finite one.
    const float* all = &c.b0[0];
    for (int i = 0; i < 20; ++i)
        ok = ok && std::isfinite(all[i]) && std::fabs(all[i]) < kCoefficientLimit;
    ok = ok && std::isfinite(c.outputGain) && std::fabs(c.outputGain) < kCoefficientLimit;
    return ok ? c : flat(options);
}

void SpeakerLoadFilter::configure(float bilinearScale, const Options& options)
{
    while (m_writerBusy.test_and_set(std::memory_order_acquire)) {
    }
    m_bilinearScale = bilinearScale;
    m_options = options;
    publishLocked();
    m_writerBusy.clear(std::memory_order_release);
    pickUp();
}

void SpeakerLoadFilter::set(int kind, const SpeakerLoadRecord* record)
{
    while (m_writerBusy.test_and_set(std::memory_order_acquire)) {
    }
    m_kind = kind;
    m_hasRecord = record != nullptr;
    if (record != nullptr)
        m_record = *record;
    publishLocked();
    m_writerBusy.clear(std::memory_order_release);
}

void SpeakerLoadFilter::publishLocked()
{
    m_published.publish(compute(m_kind, m_hasRecord ? &m_record : nullptr, m_bilinearScale, m_options));
}

void SpeakerLoadFilter::reset()
{
    std::fill(std::begin(m_z1), std::end(m_z1), 0.0f);
    std::fill(std::begin(m_z2), std::end(m_z2), 0.0f);
}

} // namespace OVN::DSP

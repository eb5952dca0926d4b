#include "dsp/convolution/ConvolutionKernels.h"

#include <algorithm>
#include <cstring>

namespace OVN::DSP::ConvolutionKernels {

namespace {

// Four-lane float (GCC/Clang vector extensions: SSE on x86-64, NEON on ARM).
using Float4 = float __attribute__((vector_size(16)));

inline Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 splat4(float x) { return Float4{x, x, x, x}; }

// Lanes of a and b (b's lanes numbered 4..7) picked by the indices.
template <int I0, int I1, int I2, int I3>
inline Float4 shuffle(Float4 a, Float4 b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
#else
    using Int4 = int __attribute__((vector_size(16)));
    return __builtin_shuffle(a, b, Int4{I0, I1, I2, I3});
#endif
}

inline Float4 reverse(Float4 v) { return shuffle<3, 2, 1, 0>(v, v); }

} // namespace

void forwardPass(float* re, float* im, size_t half, const float* twRe, const float* twIm,
                 size_t first, size_t count)
{
    float* bRe = re + half;
    float* bIm = im + half;
    for (size_t j = first; j < first + count; j += 4) {
        const Float4 ar = load4(re + j), ai = load4(im + j);
        const Float4 br = load4(bRe + j), bi = load4(bIm + j);
        const Float4 dr = ar - br, di = ai - bi;
        const Float4 wr = load4(twRe + j), wi = load4(twIm + j);
        store4(re + j, ar + br);
        store4(im + j, ai + bi);
        store4(bRe + j, dr * wr - di * wi);
        store4(bIm + j, dr * wi + di * wr);
    }
}

void backwardPass(float* re, float* im, size_t half, const float* twRe, const float* twIm,
                  size_t first, size_t count, bool upperOnly)
{
    float* bRe = re + half;
    float* bIm = im + half;
    for (size_t j = first; j < first + count; j += 4) {
        const Float4 ar = load4(re + j), ai = load4(im + j);
        const Float4 br = load4(bRe + j), bi = load4(bIm + j);
        const Float4 wr = load4(twRe + j), wi = load4(twIm + j);
        // b * conj(w)
        const Float4 cr = br * wr + bi * wi;
        const Float4 ci = bi * wr - br * wi;
        if (!upperOnly) {
            store4(re + j, ar + cr);
            store4(im + j, ai + ci);
        }
        store4(bRe + j, ar - cr);
        store4(bIm + j, ai - ci);
    }
}

void splitRealSpectrum(float* re, float* im, const float* twRe, const float* twIm, size_t a, size_t b, size_t count)
{
    const Float4 half = splat4(0.5f);
    for (size_t m = 0; m < count; m += 4) {
        const size_t at = a + m, bt = b - m - 3;
        const Float4 ar = load4(re + at), ai = load4(im + at);
        const Float4 br = reverse(load4(re + bt)), bi = reverse(load4(im + bt));
        const Float4 wr = load4(twRe + at), wi = load4(twIm + at);
        // S = A + conj B, D = A - conj B, T = w D; X[k] = (S - iT) / 2, X[N-k] = conj(S + iT) / 2.
        const Float4 sr = ar + br, si = ai - bi;
        const Float4 dr = ar - br, di = ai + bi;
        const Float4 tr = wr * dr - wi * di, ti = wr * di + wi * dr;
        const Float4 xbr = half * (sr - ti), xbi = -half * (si + tr);
        store4(re + at, half * (sr + ti));
        store4(im + at, half * (si - tr));
        // A pair of one bin stores the same value twice.
        store4(re + bt, reverse(xbr));
        store4(im + bt, reverse(xbi));
    }
}

void mergeRealSpectrum(float* re, float* im, const float* twRe, const float* twIm, size_t a, size_t b, size_t count)
{
    for (size_t m = 0; m < count; m += 4) {
        const size_t at = a + m, bt = b - m - 3;
        const Float4 ar = load4(re + at), ai = load4(im + at);
        const Float4 br = reverse(load4(re + bt)), bi = reverse(load4(im + bt));
        const Float4 wr = load4(twRe + at), wi = load4(twIm + at);
        // S = Y[k] + conj Y[N-k], E = Y[k] - conj Y[N-k], D = conj(w) i E;
        // 2 Z[k] = S + D, 2 Z[N-k] = conj(S - D).
        const Float4 sr = ar + br, si = ai - bi;
        const Float4 er = ar - br, ei = ai + bi;
        const Float4 dr = wi * er - wr * ei, di = wr * er + wi * ei;
        const Float4 zbr = sr - dr, zbi = di - si;
        store4(re + at, sr + dr);
        store4(im + at, si + di);
        store4(re + bt, reverse(zbr));
        store4(im + bt, reverse(zbi));
    }
}

void packDcNyquist(float* re, float* im)
{
    const float r = re[0], i = im[0];
    re[0] = r + i;
    im[0] = r - i;
}

void unpackDcNyquist(float* re, float* im)
{
    const float dc = re[0], nyquist = im[0];
    re[0] = dc + nyquist;
    im[0] = dc - nyquist;
}

void multiplyAccumulate(float* accRe, float* accIm, const float* xRe, const float* xIm,
                        const float* hRe, const float* hIm, size_t first, size_t count, bool assign)
{
    const bool hasSlot0 = first == 0;
    const float slot0Re = assign ? 0.0f : accRe[0];
    const float slot0Im = assign ? 0.0f : accIm[0];
    if (assign) {
        for (size_t i = first; i < first + count; i += 4) {
            const Float4 xr = load4(xRe + i), xi = load4(xIm + i);
            const Float4 hr = load4(hRe + i), hi = load4(hIm + i);
            store4(accRe + i, xr * hr - xi * hi);
            store4(accIm + i, xr * hi + xi * hr);
        }
    } else {
        for (size_t i = first; i < first + count; i += 4) {
            const Float4 xr = load4(xRe + i), xi = load4(xIm + i);
            const Float4 hr = load4(hRe + i), hi = load4(hIm + i);
            store4(accRe + i, load4(accRe + i) + xr * hr - xi * hi);
            store4(accIm + i, load4(accIm + i) + xr * hi + xi * hr);
        }
    }
    if (hasSlot0) {
        // DC and Nyquist are real: each part is its own bin.
        accRe[0] = slot0Re + xRe[0] * hRe[0];
        accIm[0] = slot0Im + xIm[0] * hIm[0];
    }
}

void headFilter(const float* taps, const float* x, float* out, int count)
{
    // Sixteen outputs at a time with eight independent sums (four groups of four outputs,
    // even and odd taps apart), so that the additions do not wait on one another.
    int i = 0;
    for (; count - i >= 12; i += 16) {
        const float* p = x + i;
        Float4 a0{}, a1{}, a2{}, a3{}, b0{}, b1{}, b2{}, b3{};
        for (int j = 0; j < kHeadLength; j += 2) {
            const Float4 even = splat4(taps[j]);
            const Float4 odd = splat4(taps[j + 1]);
            const float* q = p - j;
            a0 += even * load4(q);
            a1 += even * load4(q + 4);
            a2 += even * load4(q + 8);
            a3 += even * load4(q + 12);
            b0 += odd * load4(q - 1);
            b1 += odd * load4(q + 3);
            b2 += odd * load4(q + 7);
            b3 += odd * load4(q + 11);
        }
        const Float4 sums[4] = {a0 + b0, a1 + b1, a2 + b2, a3 + b3};
        const int valid = std::min(16, count - i);
        for (int k = 0; k < valid; ++k)
            out[i + k] = sums[k / 4][k % 4];
    }
    for (; i < count; i += 4) {
        const float* p = x + i;
        Float4 a0{}, a1{}, a2{}, a3{};
        for (int j = 0; j < kHeadLength; j += 4) {
            const float* q = p - j;
            a0 += splat4(taps[j]) * load4(q);
            a1 += splat4(taps[j + 1]) * load4(q - 1);
            a2 += splat4(taps[j + 2]) * load4(q - 2);
            a3 += splat4(taps[j + 3]) * load4(q - 3);
        }
        const Float4 sum = (a0 + a1) + (a2 + a3);
        const int lanes = std::min(4, count - i);
        for (int lane = 0; lane < lanes; ++lane)
            out[i + lane] = sum[lane];
    }
}

void drainRing(float* ring, const float* head, float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i] = head[i] + ring[i];
        ring[i] = 0.0f;
    }
}

void interleave(const float* re, const float* im, float* out, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const Float4 r = load4(re + i), m = load4(im + i);
        store4(out + 2 * i, shuffle<0, 4, 1, 5>(r, m));
        store4(out + 2 * i + 4, shuffle<2, 6, 3, 7>(r, m));
    }
}

void deinterleave(const float* in, float* re, float* im, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const Float4 a = load4(in + 2 * i), b = load4(in + 2 * i + 4);
        store4(re + i, shuffle<0, 2, 4, 6>(a, b));
        store4(im + i, shuffle<1, 3, 5, 7>(a, b));
    }
}

void addInterleaved(const float* re, const float* im, float* ring, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const Float4 r = load4(re + i), m = load4(im + i);
        store4(ring + 2 * i, load4(ring + 2 * i) + shuffle<0, 4, 1, 5>(r, m));
        store4(ring + 2 * i + 4, load4(ring + 2 * i + 4) + shuffle<2, 6, 3, 7>(r, m));
    }
}

void scale(float* data, size_t count, float factor)
{
    const Float4 f = splat4(factor);
    for (size_t i = 0; i < count; i += 4)
        store4(data + i, load4(data + i) * f);
}

} // namespace OVN::DSP::ConvolutionKernels

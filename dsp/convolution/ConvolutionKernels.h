#pragma once
// The inner loops of the partitioned convolver: transform passes, the real-spectrum
// split and merge, the spectral multiply-accumulate and the direct head filter. Each works
// four floats at a time on 64-byte-aligned arrays the convolver prepared; none allocates.
// They run on whichever thread calls the convolver (audio thread or loading thread).

#include <cstddef>
#include <cstdint>

namespace OVN::DSP::ConvolutionKernels {

// Taps computed directly in the time domain (the head of the response).
constexpr int kHeadLength = 128;

// One share of a decimation-in-frequency radix-2 pass: for j in [first, first + count),
// with a = x[j] and b = x[j + half]: x[j] = a + b, x[j + half] = (a - b) * w[j].
// count and first are multiples of 4; tw holds cos and -sin of 2 pi j / (2 * half).
void forwardPass(float* re, float* im, size_t half, const float* twRe, const float* twIm,
                 size_t first, size_t count);
// The matching decimation-in-time pass of the backward transform: b' = b * conj(w[j]),
// x[j] = a + b', x[j + half] = a - b'. With upperOnly only x[j + half] is written.
void backwardPass(float* re, float* im, size_t half, const float* twRe, const float* twIm,
                  size_t first, size_t count, bool upperOnly);

// Turns the half-length complex transform Z of a real sequence x (z[j] = x[2j] + i x[2j+1])
// into the packed spectrum X of x, for count pairs of bins k and N - k: bin k at a + m
// (ascending), bin N - k at b - m (descending), twiddle W^k = e^(-i pi k / N) in tw at a + m.
// A pair may be one bin (a + m == b - m). Bin 0 is not handled here (see packDcNyquist).
// count is a multiple of 4.
void splitRealSpectrum(float* re, float* im, const float* twRe, const float* twIm, size_t a, size_t b, size_t count);
// The inverse of splitRealSpectrum, times two: from the packed bins k and N - k of a real
// spectrum the half-length complex spectrum Z that a backward transform turns into x.
void mergeRealSpectrum(float* re, float* im, const float* twRe, const float* twIm, size_t a, size_t b, size_t count);
// Slot 0: Z[0] -> (X[0], X[N]) in the real and imaginary part.
void packDcNyquist(float* re, float* im);
// Slot 0, inverse and times two: (X[0], X[N]) -> 2 Z[0].
void unpackDcNyquist(float* re, float* im);

// acc += x * h over count packed bins starting at bin first (count a multiple of 4); with
// assign, acc = x * h. Slot 0 holds two real bins and is multiplied lane by lane.
void multiplyAccumulate(float* accRe, float* accIm, const float* xRe, const float* xIm,
                        const float* hRe, const float* hIm, size_t first, size_t count, bool assign);

// out[i] = sum over j < kHeadLength of taps[j] * x[i - j], for i < count (count <= 64), with
// x pointing at the input sample of out[0] and kHeadLength - 1 samples of history before it.
// Reads up to 15 samples past x[count - 1].
void headFilter(const float* taps, const float* x, float* out, int count);

// out[i] = head[i] + ring[i]; ring[i] = 0.
void drainRing(float* ring, const float* head, float* out, int count);

// Interleaved complex <-> separate parts, count values (a multiple of 4).
void interleave(const float* re, const float* im, float* out, size_t count);
void deinterleave(const float* in, float* re, float* im, size_t count);
// ring[2i] += re[i], ring[2i + 1] += im[i] for count values (a multiple of 4).
void addInterleaved(const float* re, const float* im, float* ring, size_t count);

// Scales count floats (count a multiple of 4).
void scale(float* data, size_t count, float factor);

} // namespace OVN::DSP::ConvolutionKernels

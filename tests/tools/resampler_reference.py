#!/usr/bin/python3
"""Reference computations for the sample-rate converter's tests, with numpy and scipy only.

Files are raw native float32. Each mode prints "name value" lines.

  kaiser PAIRS            PAIRS holds (x, value) pairs of kaiserSinc(x, 16, 8); prints the
                          largest difference from the formula with the Abramowitz-Stegun Bessel
                          approximation (as_error) and the largest relative difference from the
                          window with numpy's exact Bessel function (exact_error)
  polyphase UP DOWN IN OUT [UP DOWN IN OUT ...]
                          OUT against scipy.signal.upfirdn of IN with the Kaiser-sinc prototype
                          k(t/F - 8), t = 0 ... 16F - 1 (divided by F when decimating);
                          prints max_error_I and length_I (compared length) for each group I
  arbitrary INRATE OUTRATE QUALITY IN OUT
                          OUT against the direct sum y[m] = sum_n x[n] g K(g (n - m inRate/outRate
                          + R)) with the piecewise-polynomial kernel K of QUALITY; prints max_error
  tone RATE FREQ SKIP OUT OUT holds a converted sine of FREQ Hz at RATE Hz; from SKIP on, a
                          Kaiser-windowed spectrum gives the tone's level (level_db), the
                          strongest other component relative to it (spur_db) and the measured
                          frequency (freq)
  fit RATE FREQ DELAY SKIP OUT
                          OUT against the ideal sine sin(2 pi FREQ (n / RATE) - phase) delayed by
                          DELAY output samples; prints the error level relative to the tone (snr_db)
"""
import sys

import numpy as np


def read(path):
    return np.fromfile(path, dtype=np.float32).astype(np.float64)


def bessel_as(y):
    y = np.abs(np.asarray(y, dtype=np.float64))
    out = np.empty_like(y)
    small = y < 3.75
    t = (y[small] / 3.75) ** 2
    out[small] = 1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))))
    big = ~small
    u = 3.75 / y[big]
    poly = 0.39894228 + u * (0.01328592 + u * (0.00225319 + u * (-0.00157565 + u * (0.00916281 + u * (
        -0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))))
    out[big] = np.exp(y[big]) / np.sqrt(y[big]) * poly
    return out


def kaiser_sinc(x, bessel, length=16, shape=8.0):
    x = np.asarray(x, dtype=np.float64)
    out = np.ones_like(x)
    nz = x != 0
    xs = x[nz]
    inside = np.clip(1 - (2 * xs / length) ** 2, 0, None)
    out[nz] = np.sin(np.pi * xs) / (np.pi * xs) * bessel(shape * np.sqrt(inside)) / bessel(np.array([shape]))[0]
    out[nz & (np.abs(x) > length / 2)] = 0
    return out


KERNELS = {
    0: (4, [[1, 0, -2.5, 1.5], [2, -4, 2.5, -0.5]]),
    1: (6, [[1, 0, -7 / 3, 4 / 3], [5 / 2, -59 / 12, 3, -7 / 12], [-3 / 2, 7 / 4, -2 / 3, 1 / 12]]),
    2: (8, [[1, 0, -1.8730240, -0.08351080, 1.5748460, -0.61831123],
            [0.45144168, 3.1043379, -8.8460369, 7.7340808, -2.8158584, 0.37203491],
            [9.0093861, -21.727526, 19.652700, -8.4814081, 1.7671506, -0.14338401],
            [-5.9098186, 10.349684, -6.8808832, 2.2046340, -0.34358960, 0.02096443]]),
}


def piecewise_kernel(quality, x):
    points, rows = KERNELS[quality]
    rows = np.array(rows, dtype=np.float32).astype(np.float64)
    r = np.abs(x)
    seg = np.floor(r).astype(int)
    out = np.zeros_like(r)
    ok = seg < points // 2
    for s in range(points // 2):
        sel = ok & (seg == s)
        out[sel] = np.polynomial.polynomial.polyval(r[sel], rows[s])
    return out


def mode_kaiser(path):
    pairs = read(path).reshape(-1, 2)
    x, got = pairs[:, 0], pairs[:, 1]
    print("as_error", np.max(np.abs(got - kaiser_sinc(x, bessel_as))))
    exact = kaiser_sinc(x, np.i0)
    print("exact_error", np.max(np.abs(got - exact) / np.maximum(np.abs(exact), 1e-3)))


def mode_polyphase(index, up, down, in_path, out_path):
    from scipy import signal
    factor = max(up, down)
    t = np.arange(16 * factor)
    h = kaiser_sinc(t / factor - 8, np.i0)
    if down > 1:
        h = h / factor
    x = read(in_path)
    got = read(out_path)
    want = signal.upfirdn(h, x, up, down)
    n = min(len(got), len(want))
    print("max_error_%d" % index, np.max(np.abs(got[:n] - want[:n])))
    print("length_%d" % index, n)


def mode_arbitrary(in_rate, out_rate, quality, in_path, out_path):
    points, _ = KERNELS[quality]
    x = read(in_path)
    got = read(out_path)
    ratio = np.float32(np.float32(out_rate) / np.float32(in_rate))
    g = 1.0 if ratio > 1 else float(ratio)
    delay = points / 2 if ratio > 1 else points / (2 * float(ratio))
    step = in_rate / out_rate
    m = np.arange(len(got))
    position = m * step - delay
    reach = int(np.ceil(delay)) + 1
    want = np.zeros(len(got))
    for offset in range(-reach, reach + 1):
        n = np.floor(position).astype(int) + offset
        valid = (n >= 0) & (n < len(x))
        weight = g * piecewise_kernel(quality, g * (n - position))
        want += np.where(valid, weight * x[np.clip(n, 0, len(x) - 1)], 0.0)
    print("max_error", np.max(np.abs(got - want)))


LOBE = 10  # bins either side of a peak that hold its main lobe


def spectrum(y):
    """Amplitude spectrum (a sine of amplitude A peaks near A) and the window's equivalent
    noise bandwidth in bins, by which a lobe's summed power divides to give A squared."""
    # Kaiser window with shape 20: side lobes near -190 dB, far below what is measured.
    window = np.kaiser(len(y), 20.0)
    bandwidth = len(y) * np.sum(window ** 2) / np.sum(window) ** 2
    return np.abs(np.fft.rfft(y * window)) / np.sum(window) * 2, bandwidth


def mode_tone(rate, freq, skip, out_path):
    y = read(out_path)[skip:]
    n = 1 << int(np.floor(np.log2(len(y))))
    y = y[:n]
    mag, bandwidth = spectrum(y)
    peak = int(np.argmax(mag))
    # Refine the peak frequency by the centre of mass of the main lobe.
    lobe = slice(max(peak - LOBE, 0), peak + LOBE + 1)
    bins = np.arange(len(mag))[lobe]
    centre = np.sum(bins * mag[lobe] ** 2) / np.sum(mag[lobe] ** 2)
    level = np.sqrt(np.sum(mag[lobe] ** 2) / bandwidth)
    rest = mag.copy()
    rest[max(peak - LOBE - 4, 0):peak + LOBE + 5] = 0
    rest[:LOBE + 4] = 0  # the window's own DC leakage of a tone that does not fill whole periods
    print("level_db", 20 * np.log10(level))
    print("spur_db", 20 * np.log10(np.max(rest) / mag[peak] + 1e-30))
    print("freq", centre * rate / n)


def mode_fit(rate, freq, delay, skip, out_path):
    y = read(out_path)
    n = np.arange(len(y))
    ideal = np.sin(2 * np.pi * freq * (n - delay) / rate)
    ideal[n < delay] = 0
    err = y[skip:] - ideal[skip:]
    print("snr_db", 10 * np.log10(np.sum(ideal[skip:] ** 2) / np.sum(err ** 2)))


def main(argv):
    mode = argv[1]
    if mode == "kaiser":
        mode_kaiser(argv[2])
    elif mode == "polyphase":
        groups = argv[2:]
        for index in range(len(groups) // 4):
            up, down, in_path, out_path = groups[4 * index:4 * index + 4]
            mode_polyphase(index, int(up), int(down), in_path, out_path)
    elif mode == "arbitrary":
        mode_arbitrary(float(argv[2]), float(argv[3]), int(argv[4]), argv[5], argv[6])
    elif mode == "tone":
        mode_tone(float(argv[2]), float(argv[3]), int(argv[4]), argv[5])
    elif mode == "fit":
        mode_fit(float(argv[2]), float(argv[3]), float(argv[4]), int(argv[5]), argv[6])
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main(sys.argv)

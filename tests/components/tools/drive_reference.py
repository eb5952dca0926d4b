"""Reference checks of the drive and filter effects' DSP, run by the component tests.

  transfer CURVE POSITIONS OUTPUT CENTRE   max |error| of the settled shaper output against the
                                           curve (float64 file) read at centre + position,
                                           relative to the curve's value at the centre, its
                                           end segments extended as straight lines
  alias RATE FREQ FILE...                  per float32 file: level of everything that is not
                                           a harmonic of FREQ, in dB below the fundamental
  response RATE FILE                       magnitude in dB of an impulse response (float32) at
                                           1, 5, 10, 15 and 20 kHz relative to DC
  peak RATE FILE                           frequency in Hz of the largest FFT bin of a float32
                                           signal (parabolic interpolation between bins)

Prints the numbers space-separated on one line.
"""
import sys

import numpy as np


def read32(path):
    return np.fromfile(path, dtype=np.float32).astype(np.float64)


def transfer(curve_path, positions_path, output_path, centre):
    curve = np.fromfile(curve_path, dtype=np.float64)
    z = read32(positions_path)
    out = read32(output_path)
    n = len(curve)
    idx = np.arange(n, dtype=np.float64)
    rest = np.interp(centre, idx, curve)
    p = z + centre
    expected = np.interp(p, idx, curve) - rest
    below = p < 0
    above = p > n - 1
    expected[below] = curve[0] - rest + p[below] * (curve[1] - curve[0])
    expected[above] = curve[n - 1] - rest + (p[above] - (n - 1)) * (curve[n - 1] - curve[n - 2])
    print("%.9g" % np.max(np.abs(out - expected)))


def alias(rate, freq, paths):
    levels = []
    for path in paths:
        x = read32(path)
        window = np.blackman(len(x))
        spectrum = np.abs(np.fft.rfft(x * window)) ** 2
        bins = np.fft.rfftfreq(len(x), 1.0 / rate)
        resolution = rate / len(x)
        harmonic = np.zeros(len(bins), dtype=bool)
        k = 1
        while k * freq < rate / 2:
            harmonic |= np.abs(bins - k * freq) <= 4 * resolution
            k += 1
        fundamental = spectrum[np.abs(bins - freq) <= 4 * resolution].sum()
        rest = spectrum[~harmonic & (bins > 4 * resolution)].sum()
        levels.append(10.0 * np.log10(rest / fundamental))
    print(" ".join("%.3f" % v for v in levels))


def response(rate, path):
    h = read32(path)
    spectrum = np.abs(np.fft.rfft(h, 1 << 16))
    bins = np.fft.rfftfreq(1 << 16, 1.0 / rate)
    values = []
    for f in (1000.0, 5000.0, 10000.0, 15000.0, 20000.0):
        values.append(20.0 * np.log10(np.interp(f, bins, spectrum) / spectrum[0]))
    print(" ".join("%.4f" % v for v in values))


def peak(rate, path):
    x = read32(path)
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-300)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    print("%.4f" % ((k + offset) * rate / n))


def main():
    command = sys.argv[1]
    if command == "transfer":
        transfer(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
    elif command == "alias":
        alias(float(sys.argv[2]), float(sys.argv[3]), sys.argv[4:])
    elif command == "response":
        response(float(sys.argv[2]), sys.argv[3])
    elif command == "peak":
        peak(float(sys.argv[2]), sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()

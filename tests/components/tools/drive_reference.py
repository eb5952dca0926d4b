"""Reference checks of the drive and filter effects' DSP, run by the component tests.

  transfer CURVE POSITIONS OUTPUT CENTRE   max |error| of the settled shaper output against the
                                           curve (float64 file) read at centre + position,
                                           relative to the curve's value at the centre, its
                                           end segments extended as straight lines
  alias RATE FREQ FILE...                  per float32 file: level of everything that is not
                                           a harmonic of FREQ, in dB relative to the fundamental
  response RATE FILE                       magnitude in dB of an impulse response (float32) at
                                           1, 5, 10, 15 and 20 kHz relative to DC
  wah RATE [FILE PEDAL PMIN PMID PMAX RMIN RMID RMAX]...
                                           per group: peak frequency of the band-pass impulse
                                           response in FILE, then the peak the wah's pedal curves give for
                                           those normalised settings (note and resonance maps,
                                           frequency limit, two-integrator filter through
                                           scipy.signal.freqz), then the curve's own frequency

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


def pedal_curve(low, bend, high, pedal):
    weight = 1.0 - 4.0 * (pedal - 0.5) ** 2
    return low + (pedal + bend * weight) * (high - low)


def wah(rate, path, pedal, pmin, pmid, pmax, rmin, rmid, rmax):
    from scipy import signal

    points = 1 << 18
    h = read32(path)
    measured_response = np.abs(np.fft.rfft(h, 2 * points))[:points]
    measured = np.argmax(measured_response[1:]) + 1
    measured_hz = measured * rate / (2 * points)

    note = pedal_curve(50 * pmin + 50, pmid - 0.5, 50 * pmax + 70, pedal)
    hz = 440.0 * 2.0 ** ((note - 69.0) / 12.0)
    r = pedal_curve(0.35 * rmin + 0.6, rmid - 0.5, 0.35 * rmax + 0.6, pedal)
    limit = (1.3075 + r) * 0.293 * r + 0.7352
    g = min(limit, 6.283 * hz / rate)
    q = 2.0 - 2.0 * r
    freqs, response = signal.freqz([g * q, -g * q], [1.0, g * g + g * q - 2.0, 1.0 - g * q], worN=points, fs=rate)
    expected_hz = freqs[np.argmax(np.abs(response[1:])) + 1]
    print("%.4f %.4f %.4f" % (measured_hz, expected_hz, hz), end=" ")


def main():
    command = sys.argv[1]
    if command == "transfer":
        transfer(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
    elif command == "alias":
        alias(float(sys.argv[2]), float(sys.argv[3]), sys.argv[4:])
    elif command == "response":
        response(float(sys.argv[2]), sys.argv[3])
    elif command == "wah":  # one line for all groups
        groups = sys.argv[3:]
        for start in range(0, len(groups) - 7, 8):
            group = groups[start : start + 8]
            wah(float(sys.argv[2]), group[0], *[float(v) for v in group[1:]])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()

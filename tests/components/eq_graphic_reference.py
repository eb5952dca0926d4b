"""Reference responses of the graphic equaliser, written from its definition.

Usage:
  eq_graphic_reference.py ir RATE IR_FILE V MI MA R B1..B8
      Compares the impulse response in IR_FILE (float32, native order) with the eight
      bilinear-transformed peaking sections (scipy.signal.freqz) times the volume and one
      sample of delay over 20 Hz..20 kHz; prints by how much the magnitude error (dB) and
      the complex error (relative to the peak) exceed their tolerance (not above 0: within).
  eq_graphic_reference.py curve WIDTH HEIGHT MI MA R B1..B8
      Prints the column heights of the drawn response curve, computed from the zeros and
      poles of the analog sections.
"""
import sys

import numpy as np
from scipy import signal


def note_to_hz(n):
    return 440.0 * 2.0 ** ((n - 69.0) / 12.0)


def layout(mi, ma, r, bands):
    min_pitch = 55.0 * mi + 20.0
    max_pitch = 45.0 * ma + 85.0
    spacing = (max_pitch - min_pitch) / 7.0
    freqs = [note_to_hz(min_pitch + i * spacing) for i in range(8)]
    half = 2.0 ** (spacing / 24.0)
    gain_range = 29.0 * r + 1.0
    gains = [10.0 ** (gain_range * (2.0 * b - 1.0) / 20.0) for b in bands]
    return min_pitch, max_pitch, spacing, freqs, half, gain_range, gains


def section_coefficients(fc, g, half, rate):
    """One peaking section from its definition (bilinear transform of
    (s^2 + G k s + 1) / (s^2 + k s + 1) with s = (1/w)(1 - 1/z)/(1 + 1/z), w = pi f / rate,
    no pre-warp): normalised numerator and denominator, and the gain b0/a0."""
    wt = np.pi * fc / rate
    k = (half - 1.0 / half) / np.sqrt(g)
    b0, b1, b2 = 1 + wt * wt + g * k * wt, 2 * (wt * wt - 1), 1 + wt * wt - g * k * wt
    a0, a2 = 1 + wt * wt + k * wt, 1 + wt * wt - k * wt
    return np.array([1.0, b1 / b0, b2 / b0]), np.array([1.0, b1 / a0, a2 / a0]), b0 / a0


def rounded(c, ulps):
    """c rounded to single precision and moved by ulps units in the last place."""
    x = np.float32(c)
    for _ in range(abs(ulps)):
        x = np.nextafter(x, np.float32(np.inf if ulps > 0 else -np.inf))
    return float(x)


def ir_mode(args):
    rate = float(args[0])
    ir = np.fromfile(args[1], dtype=np.float32).astype(np.float64)
    v, mi, ma, r = (float(a) for a in args[2:6])
    bands = [float(a) for a in args[6:14]]
    _, _, _, freqs, half, _, gains = layout(mi, ma, r, bands)
    volume = 10.0 ** ((40.0 * v - 20.0) / 20.0)
    f = np.geomspace(20.0, 20000.0, 400)
    f = np.concatenate([f, np.array(freqs)])
    w = 2.0 * np.pi * f / rate
    sections = [section_coefficients(fc, g, half, rate) for fc, g in zip(freqs, gains)]
    delay = np.exp(-1j * w)  # the output is one sample late

    def response(ulps):
        h = volume * delay
        for (b, a, gain), u in zip(sections, ulps):
            bq = [1.0, rounded(b[1], u[0]), rounded(b[2], u[1])]
            aq = [1.0, rounded(a[1], u[2]), rounded(a[2], u[3])]
            h = h * signal.freqz(bq, aq, worN=w)[1] * gain
        return h

    def db(x):
        return 20.0 * np.log10(np.abs(x))

    exact = volume * delay
    for b, a, gain in sections:
        exact = exact * signal.freqz(b, a, worN=w)[1] * gain
    peak = np.max(np.abs(exact))
    # The sections run with single-precision coefficients. Low, narrow sections at high rates
    # are sensitive to their rounding (1 + A1 + A2 is of the order of w^2), so the tolerance
    # follows how far the response moves when every coefficient is rounded and moved by up
    # to two units in the last place (the single-precision steps that lead to each one).
    rng = np.random.default_rng(7)
    spread_db = np.zeros(len(f))
    spread = np.zeros(len(f))
    for _ in range(12):
        h = response(rng.integers(-2, 3, size=(len(sections), 4)))
        spread_db = np.maximum(spread_db, np.abs(db(h) - db(exact)))
        spread = np.maximum(spread, np.abs(h - exact))
    measured = signal.freqz(ir, [1.0], worN=w)[1]
    # Single-precision processing adds an error floor of the order of 1e-4 of the peak, which
    # weighs in decibels only where the response is far below its peak.
    floor_db = 20.0 * np.log10(1.0 + 1e-4 * peak / np.abs(exact))
    db_excess = np.max(np.abs(db(measured) - db(exact)) - (0.02 + 2.0 * spread_db + floor_db))
    complex_excess = np.max((np.abs(measured - exact) - 2.0 * spread) / peak - 1e-3)
    print(f"{db_excess:.6g} {complex_excess:.6g}")


def curve_mode(args):
    width, height = int(args[0]), int(args[1])
    mi, ma, r = (float(a) for a in args[2:5])
    bands = [float(a) for a in args[5:13]]
    min_pitch, max_pitch, spacing, freqs, half, gain_range, gains = layout(mi, ma, r, bands)
    points = np.arange(2 * width)
    pitch = min_pitch - spacing + points * (max_pitch - min_pitch + 2 * spacing) / (2 * width)
    omega = 2 * np.pi * note_to_hz(pitch)
    s = 1j * omega
    h = np.ones(len(omega), dtype=complex)
    for fc, g in zip(freqs, gains):
        w0 = 2 * np.pi * fc
        k = (half - 1.0 / half) / np.sqrt(g)
        # The section's zeros and poles (scipy.signal.tf2zpk of the analog section); a band
        # at 0 dB has equal ones and contributes exactly 1, so it is left out.
        if g == 1.0:
            continue
        zeros, poles, _ = signal.tf2zpk([1.0, g * k * w0, w0 * w0], [1.0, k * w0, w0 * w0])
        h *= (s - zeros[0]) * (s - zeros[1]) / ((s - poles[0]) * (s - poles[1]))
    y = (20 * np.log10(np.abs(h)) / (2 * gain_range) + 0.5) * height
    y = np.trunc(y).astype(int)
    cols = np.maximum(y[0::2], y[1::2])
    cols = np.where(cols < 0, -1, np.minimum(cols, height - 1))
    print(" ".join(str(c) for c in cols))


if __name__ == "__main__":
    {"ir": ir_mode, "curve": curve_mode}[sys.argv[1]](sys.argv[2:])

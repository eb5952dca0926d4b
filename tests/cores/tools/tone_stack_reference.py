#!/usr/bin/python3
"""Frequency response of the tone-stack circuit models from their circuit equations, with
numpy: the continuous model dx/dt = -A x - E e du/dt (A = E S), output y = scale w.x, mapped to
discrete time by the bilinear transform (the trapezoidal rule) and delayed by one sample (the
models output the state before each sample).

Usage: tone_stack_reference.py MODEL RATE POTS... -- FREQ...
MODEL 3: POTS = bass middle treble; MODEL 5: POTS = bass middle treble master.
Prints "re im" of H at each frequency in Hz.
"""

import sys

import numpy as np

C = 1.0 / 22e-9
CT = 1.0 / 500e-12 + 1.0 / 22e-9
CM = 1.0 / 47e-12


def three_state(bass, middle, treble):
    rt, rb, rmp, rs = 266000.0, 1080000.0, 25800.0, 33000.0
    rm = rmp * middle
    rlm = rb * bass + rmp * (1.0 - middle)
    h = 1.0 / (rt * rs + rt * rm + rm * rs)
    e = np.array([[(rt + rs) * h, -rs * h, 0.0], [rs * h, -(rs + rm) * h, 0.0], [0.0, 0.0, -1.0 / rlm]])
    s = np.array([[C, 0.0, -C], [0.0, -CT, C], [C, C, -2.0 * C]])
    w = np.array([rm, rt * treble, rlm]) * 1.7779137
    return e, s, w


def five_state(p0, p1, p2, p3):
    # Resistances: bass pot Rb' (with the lower middle part), upper middle Rm', treble halves;
    # Ra = 47.5 kohm and Rl = 1 Mohm.
    ra, rl = 47500.0, 1e6
    rb = 1e6 * p0 + 25000.0 * (1.0 - p1)
    rm = 25000.0 * p1
    t1, t2 = 250000.0 * p2, 250000.0 * (1.0 - p2)
    d = (2 * rl * t1 * rm * t2 + rl ** 2 * t1 * rm + 2 * ra * rl * t1 * t2 + (rl ** 2 + 2 * ra * rl) * rm * t2
         + ra * rl ** 2 * (t1 + rm + t2))
    u = 2 * rl * t1 * rm + 2 * ra * rl * (t1 + rm)
    v = u + 2 * rl * rm * t2
    w = v + 2 * ra * rl * t2
    e44 = -(t1 * rm * t2 + rl * t1 * rm + ra * t1 * t2 + (rl + ra) * rm * t2 + ra * rl * (t1 + rm + t2))
    e = np.array([
        [v + 2 * rl * t1 * t2 + rl ** 2 * t1 + rl ** 2 * t2 + ra * rl ** 2, -(u + ra * rl ** 2), -v, -v, -v / 2],
        [u + ra * rl ** 2, -(u + rl ** 2 * rm + ra * rl ** 2), -u, -u, -u / 2],
        [v, -u, -w, -w, -w / 2],
        [v, -u, -w, -w, -w / 2],
        [v / 2, -u / 2, -w / 2, -w / 2, e44],
    ]) / d
    e[2, 2] -= 1.0 / rb
    s = np.zeros((5, 5))
    s[:3, :3] = [[C, 0.0, -C], [0.0, -CT, C], [C, C, -2.0 * C]]
    s[3:, 3:] = [[-CM, CM], [CM, -CM]]
    wts = np.zeros(5)
    wts[4] = p3 * 1e6 * 1.7779136896133423
    return e, s, wts


def main():
    args = sys.argv[1:]
    split = args.index("--")
    model, rate = int(args[0]), float(args[1])
    pots = [float(a) for a in args[2:split]]
    freqs = [float(a) for a in args[split + 1:]]
    e, s, w = three_state(*pots) if model == 3 else five_state(*pots)
    a = e @ s
    n = a.shape[0]
    b = -e[:, 0]
    t = 1.0 / rate
    for f in freqs:
        z = np.exp(2j * np.pi * f / rate)
        sv = 2.0 / t * (z - 1.0) / (z + 1.0)
        x = np.linalg.solve(sv * np.eye(n) + a, b * sv)
        h = (w @ x) / z
        print("%.17g %.17g" % (h.real, h.imag))


if __name__ == "__main__":
    main()

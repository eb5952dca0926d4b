#!/usr/bin/python3
"""Reference of the four-channel high-gain amp core in double precision with numpy, written
from the formulas of the amplifier: the voicing networks and the power network (exact tanh and
logistic functions), the state-variable filters and shelves, and the five-state tone stack
from its circuit equations, stepped by the trapezoidal rule.

Usage: vodivever100_reference.py DIR
DIR holds weights.bin (float32: clean head 265, clean cell 576, crunch head 265, crunch cell
576, overdrive head 169, overdrive cell 288, power head 177, power cell 312) and per case N
case_N.txt (the eleven knob values, one "index value" a line, and "rate R") and case_N_in.bin
(float32 samples of one channel; both channels carry it). Writes case_N_out.bin (float64).
The core starts from rest: zero states, then 2000 samples of silence.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from network_blocks_reference import Reader, gru, phi  # noqa: E402
from tone_stack_reference import five_state  # noqa: E402

PI = float(np.float32(np.pi))


def tan_series(x):
    return x + x ** 3 / 3.0 + 2.0 * x ** 5 / 15.0


class Pass:
    def __init__(self, cutoff, fs):
        self.g = tan_series(cutoff * PI / fs)
        self.k = np.sqrt(2.0)
        self.d = 1.0 / (self.g * self.g + np.sqrt(2.0) * self.g + 1.0)
        self.s1 = self.s2 = 0.0
        self.lp = self.hp = 0.0

    def run(self, x):
        bp = self.d * (self.g * (x - self.s2) + self.s1)
        self.s1 = 2.0 * bp - self.s1
        s2 = self.s2 + 2.0 * self.g * bp
        self.lp = 0.5 * (self.s2 + s2)
        self.s2 = s2
        self.hp = x - self.k * bp - self.lp
        return self.hp


class Shelf:
    def __init__(self, freq, gain, r, fs):
        self.gain = gain
        self.two_r = 2.0 * r
        self.g = tan_series(freq / gain ** 0.25 * PI / fs)
        self.d = 1.0 / (self.g * self.g + self.two_r * self.g + 1.0)
        self.s1 = self.s2 = 0.0

    def run(self, x):
        bp = self.d * (self.g * (x - self.s2) + self.s1)
        self.s1 = 2.0 * bp - self.s1
        s2 = self.s2 + 2.0 * self.g * bp
        lp = 0.5 * (self.s2 + s2)
        self.s2 = s2
        return x + (self.gain - 1.0) * lp + self.two_r * (np.sqrt(self.gain) - 1.0) * bp


class Gated12:
    def __init__(self, head, cell):
        r = Reader(head)
        self.w1, self.b1, self.m, self.n = r.take(8, 14), r.take(8), r.take(8, 8), r.take(8, 8)
        self.b2, self.w, self.c = r.take(8), r.take(8), r.scalar()
        self.step = gru(Reader(cell), 2, 12)
        self.h = np.zeros(12)

    def process(self, u, cond):
        v = np.concatenate(([u, cond], self.h))
        a = self.w1 @ v + self.b1
        z = self.m @ a + a * (self.n @ a) + self.b2
        y = self.w @ (a + phi(z)) + self.c
        self.h = self.step(np.array([u, cond]), self.h)
        return float(y)


class Model:
    def __init__(self, head, cell, k):
        r = Reader(head)
        self.w1, self.b1, self.w2, self.b2 = r.take(8, k + 8), r.take(8), r.take(8, 8), r.take(8)
        self.w, self.c = r.take(8), r.scalar()
        self.step = gru(Reader(cell), k, 8)
        self.h = np.zeros(8)

    def process(self, inputs):
        inputs = np.asarray(inputs, dtype=np.float64)
        a = self.w1 @ np.concatenate((inputs, self.h)) + self.b1
        z = self.w2 @ a + self.b2
        y = self.w @ (a + phi(z)) + self.c
        self.h = self.step(inputs, self.h)
        return float(y)


class ToneStack:
    def __init__(self, pots, fs):
        e, s, w = five_state(*pots)
        a = e @ s
        t = 1.0 / fs
        self.q = np.eye(5) - t / 2.0 * a
        self.pinv = np.linalg.inv(np.eye(5) + t / 2.0 * a)
        self.e0 = e[:, 0]
        self.w = w
        self.x = np.zeros(5)
        self.previous = 0.0

    def process(self, u):
        y = self.w @ self.x
        d = u - self.previous
        self.previous = u
        self.x = self.pinv @ (self.q @ self.x - self.e0 * d)
        return float(y)


def taper_bass(v):
    return min(max(0.566 * np.tanh(4.4 * v - 3.38) + 0.564, 1e-10), 0.9999999999)


def taper_middle(v):
    return min(max(0.701 * np.tanh(1.79 * v - 0.919) + 0.508, 1e-10), 0.9999999999)


def bright_gain(v):
    y = v * 5.5 * -0.1660964
    n = np.round(y)
    f = y - n
    return 2.0 ** n * (1.0 + 0.7058824 * f + 0.23529412 * f * f)


def run_case(w, p, x):
    fs = p["rate"]
    v = [p[str(i)] for i in range(11)]
    clean, crunch = Gated12(w[0], w[1]), Gated12(w[2], w[3])
    od, power = Model(w[4], w[5], 2), Model(w[6], w[7], 3)
    pots = [taper_bass(v[5]), taper_middle(v[6]), taper_middle(v[7]), taper_bass(v[8])]
    tone = ToneStack(pots, fs)
    level = min(max(1.0 / np.sqrt(pots[3]), 1.5), 40.0)
    hp_in, hp_post, hp_out, lp_tone = Pass(50.0, fs), Pass(10.0, fs), Pass(10.0, fs), Pass(14000.0, fs)
    od_shelf = Shelf(2000.0, 2.0, 0.70710677, fs)
    k = bright_gain(v[2])
    bright = Shelf(1300.0, k, 1.0, fs)
    overdrive, crunch_mode = v[0] >= 0.5, v[1] >= 0.5
    od_gain = np.tanh(25.0 * v[4])
    normal_gain = min(5.0 * v[3], 1.0)

    def sample(s):
        xin = hp_in.run(2.0 * s * 0.125)
        if overdrive:
            u = xin * 15.046782
            t = od.process([od_shelf.run(u) * od_gain * 0.5, v[4]])
        else:
            wv = bright.run(xin) / k
            if crunch_mode:
                t = crunch.process(wv * 15.048164, v[3]) * 0.52190953
            else:
                t = clean.process(wv * 15.049004, v[3]) * 0.47052726
            t *= normal_gain * 1.8
        hp_post.run(t)
        lp_tone.run(hp_post.hp)
        y = tone.process(lp_tone.lp)
        pw = power.process([y, v[9], v[10]])
        return hp_out.run(pw * 0.2326646) * level

    for _ in range(2000):
        sample(0.0)
    return np.array([sample(float(s)) for s in x])


def main():
    d = sys.argv[1]
    flat = np.fromfile(os.path.join(d, "weights.bin"), dtype=np.float32).astype(np.float64)
    sizes = [265, 576, 265, 576, 169, 288, 177, 312]
    weights, at = [], 0
    for n in sizes:
        weights.append(flat[at:at + n])
        at += n
    assert at == len(flat)
    n = 0
    while os.path.exists(os.path.join(d, "case_%d.txt" % n)):
        p = {}
        with open(os.path.join(d, "case_%d.txt" % n)) as f:
            for line in f:
                key, value = line.split()
                p[key] = float(value)
        x = np.fromfile(os.path.join(d, "case_%d_in.bin" % n), dtype=np.float32).astype(np.float64)
        run_case(weights, p, x).tofile(os.path.join(d, "case_%d_out.bin" % n))
        n += 1


if __name__ == "__main__":
    main()

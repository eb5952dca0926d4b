#!/usr/bin/python3
"""Reference of the bass-amp core's chain at 96 kHz with constant controls, in double precision
with numpy, straight from its formulas: settle under silence, then one output per input frame.

usage: devozivarev_reference.py V0 ... V9   (ten control values); input samples on stdin,
one per line (both channels equal); prints one output per line.
"""
import os
import re
import sys

import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
RATE = 96000.0


def load_tables():
    text = open(os.path.join(ROOT, "cores", "amps", "DevoZivarevWeights.cpp")).read()
    tables = {}
    for name, body in re.findall(r"const float (\w+)\[\d+\] = \{(.*?)\};", text, re.S):
        tables[name] = np.array([float(v.strip().rstrip("f")) for v in body.split(",") if v.strip()])
    return tables


def phi(z):
    return z / np.sqrt(1.0 + z * z)


class Reader:
    def __init__(self, values):
        self.values, self.at = values, 0

    def take(self, rows, cols=None):
        n = rows * (cols or 1)
        v = self.values[self.at:self.at + n]
        self.at += n
        return v.reshape((rows, cols), order="F") if cols else v


def first(r, a, width, squash):
    w = r.take(width, len(a))
    h = w @ a + r.take(width)
    return phi(h) if squash else h


def residual(r, h, blocks, width):
    for _ in range(blocks):
        q, p, e = r.take(width, width), r.take(width, width), r.take(width)
        h = h + phi(q @ h + h * (p @ h) + e)
    return h


def output_net(weights, a, width, blocks):
    r = Reader(weights)
    h = residual(r, first(r, a, width, False), blocks, width)
    return r.take(width) @ h + r.take(1)[0]


def state_net(weights, a, width, blocks, s, decays, gains):
    r = Reader(weights)
    h = residual(r, first(r, a, width, True), blocks, width)
    o = r.take(len(s), width) @ h + r.take(len(s))
    return gains * o + decays * s


def shaper(weights, a):
    r = Reader(weights)
    h = first(r, a, 4, True)
    for _ in range(4):
        am, al, bm, be = r.take(4, 4), r.take(4), r.take(4, 4), r.take(4)
        h = h + phi((am @ h + al) * (bm @ h + be))
    return r.take(4) @ h + r.take(1)[0]


def offset_net(weights, x):
    r = Reader(weights)
    h = phi(r.take(4, 1) @ np.array([x]) + r.take(4))
    h = phi(r.take(4, 4) @ h + r.take(4))
    return r.take(4) @ h + r.take(1)[0]


def logistic8(t):
    return 0.5 * np.tanh(4.0 * np.asarray(t)) + 0.5


class Section:
    def __init__(self, f, q, db, kind):
        a = 10.0 ** (db / 40.0)
        b = np.pi * f / RATE
        g0 = b + b ** 3 / 3 + 2 * b ** 5 / 15
        if kind == 0:
            g, k, self.m = g0 / np.sqrt(a), 1 / q, (1.0, (a - 1) / q, a * a - 1)
        elif kind == 1:
            g, k, self.m = g0 * np.sqrt(a), 1 / q, (a * a, (1 - a) * a / q, 1 - a * a)
        else:
            k = 1 / (q * a)
            g, self.m = g0, (1.0, k * (a * a - 1), 0.0)
        self.a1 = 1 / (1 + g * (g + k))
        self.a2 = g * self.a1
        self.a3 = g * self.a2
        self.ic1 = self.ic2 = 0.0

    def run(self, x):
        t = x - self.ic2
        bp = self.a1 * self.ic1 + self.a2 * t
        lp = self.ic2 + self.a2 * self.ic1 + self.a3 * t
        self.ic1, self.ic2 = 2 * bp - self.ic1, 2 * lp - self.ic2
        return self.m[0] * x + self.m[1] * bp + self.m[2] * lp


class Butterworth:
    def __init__(self, f):
        b = f * np.pi / RATE
        self.g = b + b ** 3 / 3 + 2 * b ** 5 / 15
        self.d = 1 / (1 + 2 * 0.70710677 * self.g + self.g ** 2)
        self.ic1 = self.ic2 = 0.0

    def run(self, x):
        bp = (self.g * (x - self.ic2) + self.ic1) * self.d
        ic2 = self.ic2 + 2 * self.g * bp
        lp = (self.ic2 + ic2) / 2
        self.ic1, self.ic2 = 2 * bp - self.ic1, ic2
        return x - 1.4142135 * bp - lp, lp


class Tone:
    def __init__(self, pb, pt):
        pb, pt = min(max(pb, 0.001), 0.999), min(max(pt, 0.001), 0.999)
        R1, R3, R4, C1, C2 = 5600.0, 47000.0, 5600.0, 1e-7, 2.2e-9
        self.Ra1, self.Ra2 = (1 - pb) * 50000 + 22000, 50000 * pb
        self.Rb1, Rb2 = (1 - pt) * 50000 + 5600, pt * 50000 + 5600
        h = 2 * RATE
        m, l, g1, g2, self.k = R1 / self.Ra1, R1 * h * C1, h * C1, h * C2, self.Rb1 / Rb2
        Ra1, Ra2, k = self.Ra1, self.Ra2, self.k
        J = np.array([[1 + m + l, -m, -l, 0, 0], [1 / Ra1, -(1 / Ra1 + 1 / Ra2 + 1 / R3), 1 / Ra2, 0, 0],
                      [-g1, -1 / Ra2, g1 + 1 / Ra2 + 1 / R4, 0, -1 / R4], [0, 1 / R3, 0, g2, 0],
                      [0, 0, 0, 1 + k + self.Rb1 * g2, -k]])
        self.M = np.array([[-(1 + m - l), m, -l, 0, 0], [-1 / Ra1, 1 / Ra1 + 1 / Ra2 + 1 / R3, -1 / Ra2, 0, 0],
                           [-g1, 1 / Ra2, -(1 / Ra2 + 1 / R4 - g1), 0, 1 / R4], [0, -1 / R3, 0, g2, 0],
                           [0, 0, 0, 1 + k - g2, k]])
        self.N = np.linalg.inv(J)
        self.s, self.up = np.zeros(5), 0.0

    def run(self, u):
        self.s = self.N @ (self.M @ self.s + np.array([1.0, 0, 0, 0, 1.0]) * (u + self.up))
        self.up = u
        return self.s[4]

    def settle(self, u):
        i = u / (5600.0 + self.Ra1)
        y = -self.Ra2 * i - 5600.0 * i
        vd = (u + self.k * y) / ((1 + self.Rb1) * RATE * 2.2e-9)
        self.s, self.up = np.array([self.Ra1 * i, 0.0, -self.Ra2 * i, vd, y]), u
        return self.run(u)


def main():
    v = [float(a) for a in sys.argv[1:11]]
    W = load_tables()
    vol_d, vol_g = logistic8([1.0124147, 0.7458466, 0.11125115, -0.19359778]), np.ones(4)
    hm_d, lm_d = np.array([0.96027505, 0.98077404]), np.array([0.9864583, 0.99981856, 0.98344886])
    ms_d = np.array([logistic8(0.9280706)])
    lomid = max(v[5], 0.21)
    offset = offset_net(W["kVolumeOffset"], v[0])
    contour = Section(500, 0.7, -12 * v[2], 2)
    locut = Section(300, 0.7, -10 * v[1], 0)
    hiboost = Section(1000, 0.7, 10 * v[3], 1)
    bell = Section(220, 0.7, -4 * (1 - v[5] / 0.21) if v[5] < 0.21 else 0.0, 2)
    lowpass, stage_hp, out_hp = Butterworth(15000), Butterworth(15), Butterworth(15)
    tone = Tone(v[6], v[7])

    def vol(x, s):
        a = np.concatenate(([x, v[0], 1, 1, 1], s))
        return output_net(W["kVolumeOutput"], a, 4, 3), state_net(W["kVolumeState"], a, 4, 2, s, vol_d, vol_g)

    def himid(x, s):
        a = np.concatenate(([x, v[4]], s))
        return output_net(W["kHiMidOutput"], a, 8, 1), state_net(W["kHiMidState"], a, 8, 1, s, hm_d, np.ones(2))

    def lomid_stage(x, s):
        a = np.concatenate(([x, lomid], s))
        return output_net(W["kLoMidOutput"], a, 4, 1), state_net(W["kLoMidState"], a, 4, 2, s, lm_d, np.ones(3))

    def master(x, s):
        a = np.concatenate(([x, v[9]], s))
        return output_net(W["kMasterOutput"], a, 4, 3), state_net(W["kMasterState"], a, 4, 1, s, ms_d, np.ones(1))

    # Settle under silence.
    sv, sh, sl, sm = np.zeros(4), np.zeros(2), np.zeros(3), np.zeros(1)
    for _ in range(2501):
        sv = vol(0.0, sv)[1]
    y1, sv = vol(0.0, sv)
    stage_hp.ic1, stage_hp.ic2 = 0.0, y1 - offset
    for _ in range(2501):
        sh = himid(0.0, sh)[1]
    y2, sh = himid(0.0, sh)
    for _ in range(1001):
        sl = lomid_stage(y2, sl)[1]
    y3, sl = lomid_stage(y2, sl)
    bell.ic1, bell.ic2 = 0.0, y3
    t = tone.settle((bell.m[0] + bell.m[2]) * y3)
    y4 = shaper(W["kBoostShaper"], np.array([t, v[8]]))
    for _ in range(5001):
        sm = master(y4, sm)[1]
    y5, sm = master(y4, sm)
    out_hp.ic1, out_hp.ic2 = 0.0, y5

    factor = min(10 * v[0], 1) * min(10 * v[9], 1)
    out = []
    for line in sys.stdin:
        x = float(line) * 7.2637978
        x = hiboost.run(locut.run(contour.run(x)))
        p = lowpass.run(x)[1] / 3
        xc = 3 * p / np.sqrt(1 + p * p)
        y1, sv = vol(xc, sv)
        y2, sh = himid(stage_hp.run(y1 - offset)[0], sh)
        y3, sl = lomid_stage(y2, sl)
        t = tone.run(bell.run(y3))
        y4 = shaper(W["kBoostShaper"], np.array([t, v[8]]))
        y5, sm = master(y4, sm)
        out.append(out_hp.run(y5)[0] * 0.65574116 * factor)
    print("\n".join("%.9g" % o for o in out))


if __name__ == "__main__":
    main()

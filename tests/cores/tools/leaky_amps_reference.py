#!/usr/bin/python3
"""Reference of the two leaky-state amp cores in double precision with numpy, written from the
formulas of the amplifiers: the leaky-state networks (exact phi, tanh and logistic functions),
the state-variable filters and shelves, the trapezoidal shelving sections, and the three-state
tone stack from its circuit equations, stepped by the trapezoidal rule.

Usage: leaky_amps_reference.py DIR
DIR holds weights.bin (float32, the model's tables in the order below) and per case N
case_N.txt ("model M" with M doduvuvi, zazazadovo or rovaviz; "rate R"; the knob values, one
"index value" a line) and case_N_in.bin (float32 samples of one channel; both channels carry
it). Writes case_N_out.bin (float64). Each core starts from rest: zero states and filters,
then its settling run of silence (17000 samples, 15000 for rovaviz).
Weights: doduvuvi/zazazadovo: preamp output 353, preamp state 525, post output 345, post
state 517, gated head 233, gated cell 288; rovaviz: output 361, state 678.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from network_blocks_reference import Reader, gru, phi  # noqa: E402
from tone_stack_reference import three_state  # noqa: E402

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


class Section:
    """Trapezoidal shelving section: kind 0 low shelf, kind 1 high shelf."""

    def __init__(self, freq, q, db, kind, fs):
        a = 10.0 ** (db / 40.0)
        t = tan_series(np.pi * freq / fs)
        k = 1.0 / q
        if kind == 0:
            g, self.m = t / np.sqrt(a), (1.0, k * (a - 1.0), a * a - 1.0)
        else:
            g, self.m = t * np.sqrt(a), (a * a, k * (1.0 - a) * a, 1.0 - a * a)
        self.a1 = 1.0 / (1.0 + g * (g + k))
        self.a2 = g * self.a1
        self.a3 = g * self.a2
        self.ic1 = self.ic2 = 0.0

    def run(self, x):
        t = x - self.ic2
        bp = self.a1 * self.ic1 + self.a2 * t
        lp = self.ic2 + self.a2 * self.ic1 + self.a3 * t
        self.ic1 = 2.0 * bp - self.ic1
        self.ic2 = 2.0 * lp - self.ic2
        return self.m[0] * x + self.m[1] * bp + self.m[2] * lp


class ToneStack:
    def __init__(self, pots, fs):
        e, s, w = three_state(*pots)
        a = e @ s
        t = 1.0 / fs
        self.q = np.eye(3) - t / 2.0 * a
        self.pinv = np.linalg.inv(np.eye(3) + t / 2.0 * a)
        self.e0 = e[:, 0]
        self.w = w
        self.x = np.zeros(3)
        self.previous = 0.0

    def process(self, u):
        y = self.w @ self.x
        d = u - self.previous
        self.previous = u
        self.x = self.pinv @ (self.q @ self.x - self.e0 * d)
        return float(y)


class LeakyPair:
    """Output and state networks over [inputs..., states...]."""

    def __init__(self, out_w, state_w, inputs, states, out_blocks, state_blocks, decays, r):
        self.out = Reader(out_w)
        self.state = Reader(state_w)
        self.n, self.states = inputs, states
        self.ob, self.sb = out_blocks, state_blocks
        self.d = (0.5 * np.tanh(4.0 * np.asarray(decays)) + 0.5) ** r
        self.g = r
        self.s = np.zeros(states)

    @staticmethod
    def blocks(r, count, h):
        for _ in range(count):
            q, p, e = r.take(8, 8), r.take(8, 8), r.take(8)
            h = h + phi(q @ h + h * (p @ h) + e)
        return h

    def step(self, inputs):
        a = np.concatenate([inputs, self.s])
        r = self.out
        r.at = 0
        h = r.take(8, self.n) @ a + r.take(8)
        h = self.blocks(r, self.ob, h)
        y = r.take(8) @ h + r.scalar()
        r = self.state
        r.at = 0
        h = phi(r.take(8, self.n) @ a + r.take(8))
        h = self.blocks(r, self.sb, h)
        o = r.take(self.states, 8) @ h + r.take(self.states)
        self.s = self.g * o + self.d * self.s
        return y


def gated_head(w, inputs):
    r = Reader(w)
    w1, b1, m, n, b2, wo, c = (r.take(8, inputs), r.take(8), r.take(8, 8), r.take(8, 8), r.take(8), r.take(8),
                               r.scalar())

    def evaluate(v):
        a = w1 @ v + b1
        z = m @ a + a * (n @ a) + b2
        return float(wo @ (a + phi(z)) + c)
    return evaluate


def clamp_pot(p):
    return min(max(p, 1e-10), 1.0)


def doduvuvi(w, p, x, zaza):
    fs = p["rate"]
    v = [p[str(i)] for i in range(6)]
    gain, mode = v[0], v[1]
    pre = LeakyPair(w[0], w[1], 8, 5, 2, 3, [0.6931676, 0.21518244, 0.8567059, -0.02384553, 0.24113119],
                    96000.0 / fs)
    post = LeakyPair(w[2], w[3], 7, 5, 2, 3, [0.12570742, -0.07213627, 0.47609997, 0.61066657, -0.21750197], 1.0)
    head = gated_head(w[4], 10)
    cell = gru(Reader(w[5]), 2, 8)
    h = np.zeros(8)
    pots = [clamp_pot(0.5684 * np.tanh(1.0082 * v[2] - 1.3423) + 0.4941),
            clamp_pot(0.7175 * np.tanh(1.7518 * v[3] - 0.9761) + 0.5448),
            clamp_pot(0.5864 * np.tanh(2.1793 * v[4] - 1.0351) + 0.4426)]
    tone = ToneStack(pots, fs)
    lp, hp = Pass(10000.0, fs), Pass(30.0, fs)
    y = (3.0 if zaza else 10.0) * 0.1660964
    n = np.round(y)
    f = y - n
    k = 2.0 ** n * (1.0 + 0.7058824 * f + 0.23529412 * f * f)
    shelf = Shelf(100.0, k, 0.70710677, fs)
    q = v[5] ** 0.25
    level = min(10.0 * v[5], 1.0) * 0.36610746
    out_gain = level * 0.3 if zaza else level * 0.7 * (1.0 + 1.35 * min(2.0 * (1.0 - q), 1.0))
    drive = min(10.0 * gain, 1.0)
    factor = 1.0 + 0.2 * min(2.0 * (1.0 - gain), 1.0)

    def sample(s):
        nonlocal h
        lp.run(s * 6.9641237)
        a = lp.lp * drive / 3.0
        t = tone.process(pre.step(np.array([3.0 * a / np.sqrt(a * a + 1.0), mode, gain])))
        if zaza:
            u_in = np.array([0.5 * t, q])
            u = 2.0 * head(np.concatenate([u_in, h]))
            h = cell(u_in, h)
        else:
            u = post.step(np.array([t, q]))
        return shelf.run(hp.run(u)) * factor * out_gain

    for _ in range(17000):
        sample(0.0)
    return np.array([sample(float(s)) for s in x])


def rovaviz(w, p, x):
    fs = p["rate"]
    volume, tone_v, mod, bright = (p[str(i)] for i in range(4))
    net = LeakyPair(w[0], w[1], 9, 6, 2, 4,
                    [0.82794964, 0.7499298, 0.8984856, 0.86995625, 0.36438143, 0.84569037], 96000.0 / fs)
    bright_shelf = Section(3000.0, 0.707, 12.0 * bright, 1, fs)
    mod_shelf = Section(155.0, 0.707, -15.0 * mod, 0, fs)
    bright_bass = Section(120.0, 0.707, 3.0 * bright, 0, fs)
    mod_bass = Section(100.0, 0.707, 9.0 * mod, 0, fs)
    lp, hp = Pass(10000.0, fs), Pass(30.0, fs)
    ln001 = np.log(0.01)
    attack = 1.0 - np.exp(ln001 / (0.0001 * fs))
    release = 1.0 - np.exp(ln001 / (0.4 * fs))
    env = 0.0
    level = 7.09302 * (1.0 - 0.303 * bright) * min(10.0 * volume, 1.0)
    drive = (0.874 * volume ** 2 + 0.126) / 3.0
    conditioning = np.array([volume, 1.0 - tone_v])

    def sample(s):
        nonlocal env
        u = mod_shelf.run(bright_shelf.run(s * level))
        lp.run(u)
        vv = lp.lp * drive
        xn = 3.0 * vv / np.sqrt(1.0 + vv * vv)
        y = net.step(np.concatenate([[xn], conditioning]))
        y = mod_bass.run(bright_bass.run(y)) * (2.512 - 1.512 * volume)
        y = hp.run(y)
        ax = abs(s)
        env += (ax - env) * (attack if ax > env else release)
        gate = env * 10000.0 * 1.404 * 0.120977156 if env < 0.0001 else 0.16985193
        return gate * y

    for _ in range(15000):
        sample(0.0)
    return np.array([sample(float(s)) for s in x])


def main():
    d = sys.argv[1]
    flat = np.fromfile(os.path.join(d, "weights.bin"), dtype=np.float32).astype(np.float64)
    n = 0
    while os.path.exists(os.path.join(d, "case_%d.txt" % n)):
        p = {}
        with open(os.path.join(d, "case_%d.txt" % n)) as f:
            for line in f:
                key, value = line.split()
                p[key] = value if key == "model" else float(value)
        sizes = [361, 678] if p["model"] == "rovaviz" else [353, 525, 345, 517, 233, 288]
        weights, at = [], 0
        for size in sizes:
            weights.append(flat[at:at + size])
            at += size
        assert at == len(flat)
        x = np.fromfile(os.path.join(d, "case_%d_in.bin" % n), dtype=np.float32).astype(np.float64)
        if p["model"] == "rovaviz":
            y = rovaviz(weights, p, x)
        else:
            y = doduvuvi(weights, p, x, p["model"] == "zazazadovo")
        y.tofile(os.path.join(d, "case_%d_out.bin" % n))
        n += 1


if __name__ == "__main__":
    main()

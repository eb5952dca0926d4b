#!/usr/bin/python3
"""Reference of the combo-amp core in double precision with numpy/scipy, written from the
formulas of the amplifier (not from the C++ code): the two recurrent networks with exact tanh
and logistic functions, the prewarped Butterworth high-passes (scipy's bilinear transform of
the analog prototype), the bright filter, the tremolo and the vibrato.

Usage: combo_amp_reference.py DIR
DIR holds weights.bin (float32: input head 161, input cell 264, output head 265, output cell
576), and per case N: case_N.txt ("key value" lines) and case_N_in.bin (float32 samples of one
input channel; both channels carry it). Writes case_N_out.bin (float64) for each case, and
blocks_out.bin: the two stages alone on blocks_in.bin (input stage outputs, then output stage
outputs at cut 0.37).
"""

import os
import sys

import numpy as np
from scipy import signal


def phi(v):
    return v / np.sqrt(1.0 + v * v)


def sigma(v):
    return 1.0 / (1.0 + np.exp(-v))


def col(flat, rows, cols):
    return np.asarray(flat, dtype=np.float64).reshape((cols, rows)).T


class Cell:
    def __init__(self, w, k, h):
        rows = 3 * h
        at = 0
        self.wi = col(w[at:at + rows * k], rows, k); at += rows * k
        self.bi = w[at:at + rows]; at += rows
        self.wh = col(w[at:at + rows * h], rows, h); at += rows * h
        self.bh = w[at:at + rows]; at += rows
        assert at == len(w)
        self.h = h

    def step(self, u, state):
        h = self.h
        gi = self.wi @ u + self.bi
        gh = self.wh @ state + self.bh
        r = sigma(gi[:h] + gh[:h])
        z = sigma(gi[h:2 * h] + gh[h:2 * h])
        n = np.tanh(gi[2 * h:] + r * gh[2 * h:])
        return z * state + (1.0 - z) * n


class InputStage:
    def __init__(self, head, cell):
        at = 0
        self.w1 = col(head[at:at + 72], 8, 9); at += 72
        self.b1 = head[at:at + 8]; at += 8
        self.w2 = col(head[at:at + 64], 8, 8); at += 64
        self.b2 = head[at:at + 8]; at += 8
        self.w = head[at:at + 8]; at += 8
        self.c = head[at]; at += 1
        assert at == len(head)
        self.cell = Cell(cell, 1, 8)
        self.h = np.zeros(8)

    def process(self, u):
        a = self.w1 @ np.concatenate(([u], self.h)) + self.b1
        z = self.w2 @ a + self.b2
        y = float(self.w @ (a + phi(z)) + self.c)
        self.h = self.cell.step(np.array([u]), self.h)
        return y


class OutputStage:
    def __init__(self, head, cell):
        at = 0
        self.w1 = col(head[at:at + 112], 8, 14); at += 112
        self.b1 = head[at:at + 8]; at += 8
        self.m = col(head[at:at + 64], 8, 8); at += 64
        self.n = col(head[at:at + 64], 8, 8); at += 64
        self.b2 = head[at:at + 8]; at += 8
        self.w = head[at:at + 8]; at += 8
        self.c = head[at]; at += 1
        assert at == len(head)
        self.cell = Cell(cell, 2, 12)
        self.h = np.zeros(12)

    def process(self, u, cut):
        a = self.w1 @ np.concatenate(([u, cut], self.h)) + self.b1
        z = self.m @ a + a * (self.n @ a) + self.b2
        y = float(self.w @ (a + phi(z)) + self.c)
        self.h = self.cell.step(np.array([u, cut]), self.h)
        return y


def tan_series(x):
    return x + x ** 3 / 3.0 + 2.0 * x ** 5 / 15.0


class HighPass:
    """Second-order Butterworth high-pass: the analog prototype at the prewarped corner through
    the bilinear transform, run in direct form with its state set for a constant input."""

    def __init__(self, cutoff, fs):
        g = tan_series(np.float32(np.pi) * cutoff / fs)
        w = 2.0 * fs * g
        self.b, self.a = signal.bilinear([1.0, 0.0, 0.0], [1.0, np.sqrt(2.0) * w, w * w], fs)
        self.zi = np.zeros(2)

    def rest_at(self, x):
        # The state in which a constant input x gives the output 0 (the steady state).
        b = self.b
        # Direct form II transposed with y = 0 for all n: z1 = -b0 x from y = b0 x + z1, and
        # z2 = b2 x from z2' = b2 x - a2 y (then z1' = b1 x + z2 = z1, as b0 + b1 + b2 = 0).
        self.zi = np.array([-b[0] * x, b[2] * x])

    def run(self, x):
        y, self.zi = signal.lfilter(self.b, self.a, [x], zi=self.zi)
        return float(y[0])


def read_case(path):
    values = {}
    with open(path) as f:
        for line in f:
            key, value = line.split()
            values[key] = float(value)
    return values


def rest_state(inp, out, cut):
    inp.h = np.zeros(8)
    out.h = np.zeros(12)
    for _ in range(8000):
        inp.process(0.0)
        out.process(0.0, cut)
    return inp.h.copy(), out.h.copy()


def run_case(weights, p, x):
    fs = p["rate"]
    inp = InputStage(*weights[:2])
    out = OutputStage(*weights[2:])
    volume, cut, depth = p["volume"], p["cut"], p["depth"]
    h_in, h_out = rest_state(inp, out, cut)
    inp.h = h_in
    y0 = inp.process(0.0)
    out.h = h_out
    z0 = out.process(0.0, cut)
    hp15 = HighPass(15.0, fs)
    hp15.rest_at(2.173908 * y0)
    hp25 = HighPass(25.0, fs)
    hp25.rest_at(0.13733274 * z0)

    drive = min(max(1.485 * np.tanh(2.5 * volume - 2.83) + 1.474, 0.0), 1.0)
    out_gain = 0.0 if volume == 0 else (2.0 - 4.0 * volume * volume if volume < 0.5 else 1.0)
    # Bright filter: the high-pass of the bright capacitor across the volume control over the
    # shunt's low-pass zero, by the bilinear transform.
    R = 500000.0 * (4.0 - 3.0 * p["brillianceFrequency"])
    a1 = 1.0 / (2.0 * fs * R * 3.474903474903475e-10)
    a2 = 1.0 / (2.0 * fs * 500000.0 * 1e-8)
    pole, zero = (1.0 - a1) / (1.0 + a1), (1.0 - a2) / (1.0 + a2)
    bright_b, bright_a, bright_zi = [1.0, -zero], [1.0, -pole], np.zeros(1)

    mode = int(p["mode"])
    trem_inc = 2.0 * (2.0 + 5.0 * p["tremoloSpeed"]) / fs
    trem_phase = 0.0
    vib_inc = (5.0 + 4.0 * p["vibratoSpeed"]) / fs
    vib_phase = 0.0
    sections = [
        ([0.15295772, 0.0, -0.15295772], [1.0, -1.2489841, 0.3071965]),
        ([0.26890075, -0.3891304, 0.14077523], [1.0, -1.2489841, 0.3071965]),
        ([0.05570433, 0.0, -0.05570433], [1.0, -1.7577429, 0.7622719]),
        ([0.36559817, -0.68284, 0.3188403], [1.0, -1.7577429, 0.7622719]),
    ]
    section_zi = [np.zeros(2) for _ in sections]

    result = np.zeros(len(x))
    for i, s in enumerate(x):
        v = 2.0 * float(s) * 0.5 * 9.726149
        v = hp15.run(inp.process(v) * 2.173908)
        if p["brilliance"] >= 0.5:
            yb, bright_zi = signal.lfilter(bright_b, bright_a, [v], zi=bright_zi)
            v = float(yb[0])
        if mode == 0:
            trem_phase += trem_inc
            while trem_phase >= 1.0:
                trem_phase -= 2.0
            u = 0.5 * trem_phase + 0.5
            w = 1.0 - abs(2.0 - 4.0 * u)
            m = 0.5 * np.tanh(2.0 * w) + 0.5
            v *= (1.0 - (1.0 - depth)) * m + (1.0 - depth)
        elif mode == 2:
            ys = []
            for k, (b, a) in enumerate(sections):
                yk, section_zi[k] = signal.lfilter(b, a, [v if k % 2 == 0 else -v], zi=section_zi[k])
                ys.append(float(yk[0]))
            pr = vib_phase - 1.0 if vib_phase >= 1.0 else vib_phase
            m = 1.0 - abs(2.0 - 4.0 * pr)
            vib_phase += vib_inc
            if vib_phase > 1.0:
                vib_phase -= 1.0
            f = 0.5 * np.tanh(2.0 * m) + 0.5
            v = 2.82 * (f * (ys[0] + ys[1]) + (1.0 - f) * (ys[2] + ys[3]))
        y = out.process(v * 0.32483697 * drive, cut)
        result[i] = out_gain * hp25.run(y * 0.13733274)
    return result


def main():
    d = sys.argv[1]
    w = np.fromfile(os.path.join(d, "weights.bin"), dtype=np.float32).astype(np.float64)
    sizes = [161, 264, 265, 576]
    weights, at = [], 0
    for n in sizes:
        weights.append(w[at:at + n])
        at += n
    assert at == len(w)

    blocks_in = np.fromfile(os.path.join(d, "blocks_in.bin"), dtype=np.float32).astype(np.float64)
    inp = InputStage(*weights[:2])
    out = OutputStage(*weights[2:])
    ys = [inp.process(u) for u in blocks_in] + [out.process(u, 0.37) for u in blocks_in]
    np.asarray(ys, dtype=np.float64).tofile(os.path.join(d, "blocks_out.bin"))

    n = 0
    while os.path.exists(os.path.join(d, "case_%d.txt" % n)):
        p = read_case(os.path.join(d, "case_%d.txt" % n))
        x = np.fromfile(os.path.join(d, "case_%d_in.bin" % n), dtype=np.float32).astype(np.float64)
        run_case(weights, p, x).tofile(os.path.join(d, "case_%d_out.bin" % n))
        n += 1
    print("ok %d" % n)


if __name__ == "__main__":
    main()

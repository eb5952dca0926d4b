#!/usr/bin/python3
"""numpy reference of the amplifier network blocks, written from their equations with exact
tanh and logistic functions in double precision.

Usage: network_blocks_reference.py DIR
DIR/cases.txt holds one case a line: NAME KIND SIZE STEPS [EXTRA...], with the weights in
NAME_w.bin and the inputs in NAME_in.bin (float32); writes NAME_out.bin (float64).
Kinds: model K (inputs: STEPS x K values [x, conditioning...]; outputs y per step),
head N (STEPS x N; y), leakyout N (STEPS x N; y), leakystate N (EXTRA: r, then five decay
parameters t; STEPS x N; the five states after each step, from zero).
"""

import os
import sys

import numpy as np


def phi(v):
    return v / np.sqrt(1.0 + v * v)


def sigma(v):
    return 1.0 / (1.0 + np.exp(-v))


class Reader:
    def __init__(self, w):
        self.w, self.at = w, 0

    def take(self, rows, cols=None):
        # A vector, or a matrix stored column by column.
        n = rows * (cols or 1)
        part = self.w[self.at:self.at + n]
        self.at += n
        return part if cols is None else part.reshape((cols, rows)).T

    def scalar(self):
        self.at += 1
        return self.w[self.at - 1]


def gru(r, k, h):
    wi, bi, wh, bh = r.take(3 * h, k), r.take(3 * h), r.take(3 * h, h), r.take(3 * h)

    def step(u, s):
        gi = wi @ u + bi
        gh = wh @ s + bh
        rr = sigma(gi[:h] + gh[:h])
        z = sigma(gi[h:2 * h] + gh[h:2 * h])
        n = np.tanh(gi[2 * h:] + rr * gh[2 * h:])
        return z * s + (1.0 - z) * n
    return step


def residual(r, blocks, a):
    for _ in range(blocks):
        m, n, bk = r.take(8, 8), r.take(8, 8), r.take(8)
        a = a + phi(m @ a + a * (n @ a) + bk)
    return a


def run(kind, size, steps, extra, w, x):
    x = x.reshape((steps, size))
    out = []
    if kind == "model":
        r = Reader(w)
        w1, b1, w2, b2, wo, c = r.take(8, size + 8), r.take(8), r.take(8, 8), r.take(8), r.take(8), r.scalar()
        step = gru(r, size, 8)
        h = np.zeros(8)
        for v in x:
            a = w1 @ np.concatenate((v, h)) + b1
            z = w2 @ a + b2
            out.append(wo @ (a + phi(z)) + c)
            h = step(v, h)
    elif kind == "head":
        for v in x:
            r = Reader(w)
            w1, b1, m, n, b2, wo, c = (r.take(8, size), r.take(8), r.take(8, 8), r.take(8, 8), r.take(8), r.take(8),
                                       r.scalar())
            a = w1 @ v + b1
            z = m @ a + a * (n @ a) + b2
            out.append(wo @ (a + phi(z)) + c)
    elif kind == "leakyout":
        for v in x:
            r = Reader(w)
            a = r.take(8, size) @ v + r.take(8)
            a = residual(r, 2, a)
            out.append(r.take(8) @ a + r.scalar())
    elif kind == "leakystate":
        rate, t = extra[0], np.array(extra[1:6])
        d = (0.5 * np.tanh(4.0 * t) + 0.5) ** rate
        g = np.full(5, rate)
        s = np.zeros(5)
        for v in x:
            r = Reader(w)
            a = phi(r.take(8, size) @ v + r.take(8))
            a = residual(r, 3, a)
            o = r.take(5, 8) @ a + r.take(5)
            s = g * o + d * s
            out.extend(s)
    return np.asarray(out, dtype=np.float64)


def main():
    d = sys.argv[1]
    with open(os.path.join(d, "cases.txt")) as f:
        for line in f:
            parts = line.split()
            name, kind, size, steps = parts[0], parts[1], int(parts[2]), int(parts[3])
            extra = [float(p) for p in parts[4:]]
            w = np.fromfile(os.path.join(d, name + "_w.bin"), dtype=np.float32).astype(np.float64)
            x = np.fromfile(os.path.join(d, name + "_in.bin"), dtype=np.float32).astype(np.float64)
            run(kind, size, steps, extra, w, x).tofile(os.path.join(d, name + "_out.bin"))


if __name__ == "__main__":
    main()

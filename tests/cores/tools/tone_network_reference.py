#!/usr/bin/python3
"""Reference of the bass-amp tone network, straight from its circuit equations with numpy.

usage: tone_network_reference.py RATE BASS TREBLE N
Prints the first N samples of the impulse response, one per line, then the steady state
(Va Vb Vc Vd y) for a unit constant input.
"""
import sys
import numpy as np

rate, pb, pt, n = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
pb = min(max(pb, 0.001), 0.999)
pt = min(max(pt, 0.001), 0.999)
R1, R3, R4, C1, C2 = 5600.0, 47000.0, 5600.0, 1e-7, 2.2e-9
Ra1 = (1 - pb) * 50000 + 22000
Ra2 = 50000 * pb
Rb1 = (1 - pt) * 50000 + 5600
Rb2 = pt * 50000 + 5600
h = 2 * rate
m, l, g1, g2, k = R1 / Ra1, R1 * h * C1, h * C1, h * C2, Rb1 / Rb2
J = np.array([
    [1 + m + l, -m, -l, 0, 0],
    [1 / Ra1, -(1 / Ra1 + 1 / Ra2 + 1 / R3), 1 / Ra2, 0, 0],
    [-g1, -1 / Ra2, g1 + 1 / Ra2 + 1 / R4, 0, -1 / R4],
    [0, 1 / R3, 0, g2, 0],
    [0, 0, 0, 1 + k + Rb1 * g2, -k],
])
# Right-hand side A = M @ (sa, sb, sc, sd, yp) + e * (u + up)
M = np.array([
    [-(1 + m - l), m, -l, 0, 0],
    [-1 / Ra1, 1 / Ra1 + 1 / Ra2 + 1 / R3, -1 / Ra2, 0, 0],
    [-g1, 1 / Ra2, -(1 / Ra2 + 1 / R4 - g1), 0, 1 / R4],
    [0, -1 / R3, 0, g2, 0],
    [0, 0, 0, 1 + k - g2, k],
])
e = np.array([1.0, 0, 0, 0, 1.0])
N = np.linalg.inv(J)
s = np.zeros(5)
up = 0.0
for i in range(n):
    u = 1.0 if i == 0 else 0.0
    s = N @ (M @ s + e * (u + up))
    up = u
    print("%.17g" % s[4])
# Fixed point for u = 1: (I - N M) x = N e * 2
x = np.linalg.solve(np.eye(5) - N @ M, N @ e * 2.0)
print(" ".join("%.17g" % v for v in x))

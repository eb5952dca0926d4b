#!/usr/bin/python3
"""Transfer curves of the amplifier models' tube stages (256 points each).

Every curve is computed from a published device model and written, with full double
precision, to WaveShapingCurves.inc beside this script; dsp/amps/tables/ compiles it in.
Run it again after changing a model here:  /usr/bin/python3 tools/amps/make_wave_shaping_curves.py
(an optional argument writes to another file instead).

Device models
-------------
* Triode (Koren's model):
      E1 = Vp/Kp * ln(1 + exp(Kp * (1/mu + Vg/sqrt(Kvb + Vp^2))))
      Ip = 2 * E1^Ex / Kg1            (E1 > 0, else 0)
  12AX7 constants mu=100, Ex=1.4, Kg1=1060, Kp=600, Kvb=300.
* Pentode (Koren's model), plate current at screen voltage Vs and plate voltage Vp:
      E1 = Vs/Kp * ln(1 + exp(Kp * (1/mu + Vg/Vs)))
      Ip = 2 * E1^Ex / Kg1 * atan(Vp/Kvb)
  Power-pentode constants mu=11, Ex=1.35, Kg1=650, Kp=60, Kvb=24.

Stages built from them
----------------------
* "triode": common-cathode gain stage with plate load Rl on supply B, its grid limited by grid
  conduction (Child's law, 0.6 mA/V^1.5 above a contact potential of -0.3 V, through 220 kOhm
  of source resistance); the curve is the plate voltage Vp/B over the source voltage. The load line (Rl) is solved so that the curve runs
  between the stated first and last value over the grid span the model's input scale gives.
* "ltp_driven" / "ltp_other": long-tailed pair (two 12AX7 halves, both grids at +50 V, tail
  resistor Rt to ground, plate loads Rl); the driven side's plate falls, the other side's rises.
* "cathodyne_plate" / "cathodyne_cathode": split-load phase inverter (equal plate and
  cathode loads); the plate output falls and the cathode output rises.
* "pentode": power-tube plate current into a plate load (the output transformer's reflected
  load, solved with the plate voltage), normalised; cut off over the first part of the table,
  saturating where the plate bottoms out, so the curve flattens at the top and a drive
  beyond the table cannot raise the current without bound.

Each curve covers the grid span `span` volts (the supply voltage of the stage divided by the
model's table gain: that is how far one table length reaches at the model's input scale;
power tubes span 70 V of grid).
The span start is solved so that the raw curve meets the first value. Gain stages meet the
last value through their solved load line (the final correction is checked to stay below
1e-6); phase-inverter halves keep their computed shape, scaled onto the stated end values
where the model states both, or end where the circuit takes them. Power-tube curves solve
their plate load so that the model's rest current meets the rest values of its supply and
cathode nodes.
"""

import math
import os
import sys

import numpy as np
from scipy.optimize import brentq

N = 256

TRIODE_12AX7 = dict(mu=100.0, ex=1.4, kg1=1060.0, kp=600.0, kvb=300.0)
PENTODE = dict(mu=11.0, ex=1.35, kg1=650.0, kp=60.0, kvb=24.0)


def softplus(x):
    return np.where(x > 30.0, x, np.log1p(np.exp(np.minimum(x, 30.0))))


def triode_current(vg, vp, t=TRIODE_12AX7):
    vp = max(vp, 1e-9)
    e1 = vp / t["kp"] * float(softplus(t["kp"] * (1.0 / t["mu"] + vg / math.sqrt(t["kvb"] + vp * vp))))
    return 2.0 * e1 ** t["ex"] / t["kg1"] if e1 > 0.0 else 0.0


def pentode_current(vg, vs, vp, t=PENTODE):
    e1 = vs / t["kp"] * float(softplus(t["kp"] * (1.0 / t["mu"] + vg / vs)))
    return 2.0 * e1 ** t["ex"] / t["kg1"] * math.atan(max(vp, 0.0) / t["kvb"]) if e1 > 0.0 else 0.0


def loaded_pentode(vg, vs, b, r):
    """Plate current of a pentode with plate load r on supply b: it saturates where the plate
    bottoms out, as the output transformer's reflected load limits it."""
    return brentq(lambda ip: ip - pentode_current(vg, vs, b - ip * r), 0.0, b / r, xtol=1e-15)


# Grid conduction: above the contact potential the grid draws Kg * (Vg - Vc)^1.5 through
# the source resistance Rg (previous plate load and grid stopper), which holds the grid near
# cathode potential however far the source drives it.
GRID = dict(rg=220e3, kg=0.0006, vc=-0.3)


def grid_voltage(vs):
    rg, kg, vc = GRID["rg"], GRID["kg"], GRID["vc"]
    if vs <= vc:
        return vs
    return brentq(lambda x: vs - x - rg * kg * max(x - vc, 0.0) ** 1.5, vc, vs, xtol=1e-13)


def triode_stage(vs, b, rl):
    """Plate voltage of a common-cathode stage driven by the source voltage vs, as a fraction
    of the supply."""
    vg = grid_voltage(vs)
    f = lambda vp: vp - (b - triode_current(vg, vp) * rl)
    return brentq(f, 1e-9, b, xtol=1e-12) / b


def load_line(vg, vk, b, rl):
    """Plate voltage of a triode with its cathode held at vk and plate load rl."""
    return brentq(lambda vp: vp - (b - triode_current(vg - vk, vp - vk) * rl), vk, b, xtol=1e-12)


def ltp(vin, b, rl, rt, vbias):
    """Plate voltages (driven, other) of a long-tailed pair, as fractions of the supply: both
    grids sit at vbias, the driven one also carries vin; the tail resistor rt goes to ground."""
    def balance(vt):
        va, vb = load_line(vbias + vin, vt, b, rl), load_line(vbias, vt, b, rl)
        return (b - va) / rl + (b - vb) / rl - vt / rt

    vt = brentq(balance, 0.0, 0.95 * b, xtol=1e-12)
    return load_line(vbias + vin, vt, b, rl) / b, load_line(vbias, vt, b, rl) / b


def cathodyne(vg, b, r):
    """Plate and cathode voltages of a split-load inverter, as fractions of the supply."""
    f = lambda ip: ip - triode_current(vg - ip * r, b - 2.0 * ip * r)
    ip = brentq(f, 0.0, b / (2.0 * r), xtol=1e-15)
    return (b - ip * r) / b, ip * r / b


def sweep(fn, start, span):
    return np.array([fn(start + span * i / (N - 1)) for i in range(N)])


def exact_ends(c, first, last, tolerance):
    """Affine correction onto the exact end values; refuses large corrections."""
    corrected = first + (last - first) * (c - c[0]) / (c[-1] - c[0])
    worst = float(np.max(np.abs(corrected - c)))
    if worst > tolerance:
        raise RuntimeError("end correction %.4g exceeds %.4g" % (worst, tolerance))
    return corrected


def solve_start(fn, first, lo, hi):
    return brentq(lambda v: fn(v) - first, lo, hi, xtol=1e-12)


def triode_table(first, last, supply, gain, lo=-12.0, hi=4.0):
    """Common-cathode stage: the load line is solved for the stated end values."""
    span = supply / gain

    def last_for(rl):
        start = solve_start(lambda v: triode_stage(v, supply, rl), first, lo, hi)
        return triode_stage(start + span, supply, rl) - last, start

    rl = brentq(lambda r: last_for(r)[0], 20e3, 2e6, xtol=1e-6)
    start = last_for(rl)[1]
    raw = sweep(lambda v: triode_stage(v, supply, rl), start, span)
    return exact_ends(raw, first, last, 1e-6), "triode Rl=%.0f ohm, grid %.3f..%.3f V" % (rl, start, start + span)


def pair_table(kind, first, last, supply, gain, **kw):
    """One half of a phase inverter; the span starts where its curve meets the first value."""
    span = supply / gain
    if kind.startswith("ltp"):
        side = 0 if kind == "ltp_driven" else 1
        fn = lambda v: ltp(v, supply, kw["rl"], kw["rt"], kw["vbias"])[side]
    else:
        side = 0 if kind == "cathodyne_plate" else 1
        fn = lambda v: cathodyne(v, supply, kw["r"])[side]
    start = solve_start(fn, first, kw["lo"], kw["hi"])
    raw = sweep(fn, start, span)
    if last is None:  # the far end is whatever the circuit gives
        return raw, "%s grid %.3f..%.3f V" % (kind, start, start + span)
    # The pair's other end is set by the physics; the shape is kept, the scale corrected.
    corrected = first + (last - first) * (raw - raw[0]) / (raw[-1] - raw[0])
    return corrected, "%s grid %.3f..%.3f V (raw end %.5f)" % (kind, start, start + span, raw[-1])


def pentode_table(last, screen, span, cutoff_fraction, rest_index, rest_value, first=0.0):
    """Power tube into its plate load: the grid sweep starts cutoff_fraction x span below the
    cut-off voltage (so the first part of the table is cut off) and covers span volts; the
    plate load is solved so that the curve passes through the model's rest point
    (rest_index, rest_value). The load makes the current saturate near the top of the table,
    so the curve flattens there and its extension beyond the table stays bounded."""
    cut = -screen / PENTODE["mu"] - cutoff_fraction * span

    def shaped(load):
        raw = sweep(lambda v: loaded_pentode(v, screen, screen, load), cut, span)
        return first + (last - first) * (raw - raw[0]) / (raw[-1] - raw[0])

    def at_rest(load):
        c = shaped(load)
        i = int(rest_index)
        return c[i] + (rest_index - i) * (c[i + 1] - c[i]) - rest_value

    loads = [300.0, 600.0, 1200.0, 2500.0, 5000.0, 10000.0, 20000.0]
    values = [at_rest(r) for r in loads]
    bracket = next((lo, hi) for lo, hi, a, b in zip(loads, loads[1:], values, values[1:]) if a * b < 0)
    load = brentq(at_rest, *bracket, xtol=1e-6)
    c = shaped(load)
    slopes = np.diff(c)
    assert slopes[-1] < 0.05 * slopes.max(), "the power curve must saturate within the table"
    return c, "pentode, %.0f ohm load, grid %.3f..%.3f V, rest %.5f at %.3f" % (
        load, cut, cut + span, rest_value, rest_index)


# Rest points of the power stages. The chime combo's cathode node rests at 0.3554 Vm with the
# supply at 0.6461 Vm and its screen node at 0.6319 Vm: each tube then draws
# k / (2 V) at the table position the bias network gives (see the model's power stage).
def chime_power_rest():
    vm = 525.0
    v, n0, k = 0.6461 * vm, 0.6319 * vm, 0.3554 * vm
    scale = 26.6 * N
    centre_plus_fraction = 0.461 * N
    position = centre_plus_fraction + scale * (-0.055 * k + 0.056 * n0 - 7.3) / v
    return position, k / (2.0 * v)


# The tweed lux's tubes rest at a summed current of V1 / bias weight with the plate node V3,
# tube B 2.5 % further along the table than tube A; the curve is solved for their mean point.
def vorar_power_rest():
    c1, v2, v3, v1 = -20.6093998, 231.209, 240.908005, -20.5216007
    scale = 0.021937374 * N
    h = 0.355354309 * N
    centre = math.floor(h + 0.5)
    frac_a = h - centre
    frac_b = (frac_a + centre) * 1.0253267 - centre
    drive = (c1 + 0.148648649 * v2) * scale
    pos_a, pos_b = centre + frac_a + drive, centre + frac_b + drive
    return 0.5 * (pos_a + pos_b), 0.5 * (v1 / -0.25) / v3


def build():
    t = {}
    notes = {}

    def add(name, result):
        t[name], notes[name] = result

    vm = 525.0
    # Chime combo (first generation): stage supplies N2, N3 and N0 at rest.
    add("ChimeComboIntoA1a", triode_table(0.849, 0.260, 0.6052 * vm, 64.6))
    add("ChimeComboA1atoK2a", triode_table(0.713, 0.361, 0.5457 * vm, 34.28))
    add("ChimeComboMixtoA5B", pair_table("ltp_driven", 0.800, 0.602, 0.6319 * vm, 54.3, rl=82e3, rt=22e3, vbias=50.0, lo=-30, hi=30))
    add("ChimeComboMixtoA5A", pair_table("ltp_other", 0.603, 0.801, 0.6319 * vm, 53.1, rl=82e3, rt=22e3, vbias=50.0, lo=-30, hi=30))
    pos, val = chime_power_rest()
    add("ChimeComboG89toI89", pentode_table(0.8, 0.6319 * vm, 70.0, 0.55, pos, val))

    # Tweed lux (second generation): every stage on the preamp node c2 (231.5 V at rest).
    c2 = 231.501007
    add("VorarOzeStage1", triode_table(0.905, 0.285, c2, 21.6271858 * 1.2589254, lo=-20.0, hi=4.0))
    add("VorarOzeStage2", triode_table(0.835, 0.330, c2, 71.6143417))
    add("VorarOzeSplitterP", pair_table("cathodyne_cathode", 0.120, None, c2, 1.9498446, r=47e3, lo=-120, hi=200))
    add("VorarOzeSplitterN", pair_table("cathodyne_plate", 0.880, None, c2, 3.08318806, r=47e3, lo=-120, hi=200))
    pos, val = vorar_power_rest()
    add("VorarOzePowerTube", pentode_table(0.49930, 231.209 / 0.74 * 0.8, 70.0, 0.65, pos, val))
    return t, notes


def check(t):
    falling = ["ChimeComboIntoA1a", "ChimeComboA1atoK2a", "ChimeComboMixtoA5B", "VorarOzeStage1",
               "VorarOzeStage2", "VorarOzeSplitterN"]
    for name, c in t.items():
        assert len(c) == N and np.all(np.isfinite(c)), name
        d = np.diff(c)
        if name in falling:
            assert np.all(d <= 1e-12), name + " must fall"
        else:
            assert np.all(d >= -1e-12), name + " must rise"


def write(t, notes, path):
    with open(path, "w") as f:
        f.write("// Generated by tools/amps/make_wave_shaping_curves.py; do not edit.\n")
        f.write("// CURVE(name, values): 256 normalised stage outputs over the table's input span.\n")
        for name, c in t.items():
            f.write("\n// %s: %s\n" % (name, notes[name]))
            f.write("CURVE(%s, {\n" % name)
            for i in range(0, N, 4):
                f.write("    " + ", ".join("%.17g" % v for v in c[i:i + 4]) + ",\n")
            f.write("})\n")


if __name__ == "__main__":
    tables, notes = build()
    check(tables)
    # An optional argument names another output file (the tests regenerate into a temp dir).
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "WaveShapingCurves.inc")
    write(tables, notes, out)
    for n in tables:
        print("%-22s %.5f .. %.5f  %s" % (n, tables[n][0], tables[n][-1], notes[n]))
    sys.exit(0)

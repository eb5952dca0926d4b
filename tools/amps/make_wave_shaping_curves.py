#!/usr/bin/python3
"""Transfer curves of the stage tables (256 points each): the amplifier models' tube stages and
the clipping stages of the drive pedals and echo units.

Every curve is computed from a published device model and written, with full double
precision, to WaveShapingCurves.inc beside this script (with the list of names in
WaveShapingCurveNames.inc); dsp/amps/tables/ compiles them in.
Run it again after changing a model here:  /usr/bin/python3 tools/amps/make_wave_shaping_curves.py
(an optional argument names another output directory).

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

* "power" (models without rest data): the same pentode into a fixed 2 kOhm load, mapped onto
  its first and last value; a first value above 0 starts the table just above cut-off.
* "dip": a triode stage that bottoms out inside the table and recovers slightly towards its
  end: the triode model over the falling part, then a raised-cosine recovery of the measured
  depth (the bias shift grid current leaves when the stage is measured with a signal; a
  static model gives none).

Pedal and tape-machine stages (Shockley's diode law I = Is (exp(V / n Vt) - 1), Vt 25.852 mV;
Ebers-Moll for the transistor):
* "diode pair": antiparallel pair fed through a resistor from a symmetric drive; the output is
  the voltage across the pair. The two saturation currents are solved (the diode law is
  linear in them) so that the ends are exactly the measured voltages; unequal currents make
  the slight asymmetry.
* "matched diode pair": the fuzz's clipping pair, exactly odd-symmetric (the negative half is
  the mirror of the positive one).
* "op-amp clipper": gain stage followed by a silicon pair to ground ("hard"), or the pair in the
  feedback path ("feedback": non-inverting, "inverting"); odd-symmetric and normalised to its
  full-drive output, so the ends are exactly -1 and 1 (1 and -1 inverting).
* "differential pair": bipolar long-tailed pair, normalised collector-current difference
  tanh((x - offset) / 2Vt); drive and input offset give the stated ends in closed form.
* "germanium PNP": grounded-emitter switch on -9 V with 30 uA collector leakage, sitting on its
  leakage at one end and saturated at the other (flat at both); mapped onto the measured
  collector voltages (the correction is checked to stay below 0.5 V).

The values are made by scalar math-library functions and plain IEEE arithmetic only (no
vectorised or BLAS routines, whose results may depend on the processor), so another machine
repeats them to the last bits of its math library.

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
# A stage driven with little table gain reaches far into grid conduction over one table length;
# beyond this many volts of grid sweep the curve would only repeat its clamped end.
MAX_TRIODE_SPAN = 12.0

TRIODE_12AX7 = dict(mu=100.0, ex=1.4, kg1=1060.0, kp=600.0, kvb=300.0)
PENTODE = dict(mu=11.0, ex=1.35, kg1=650.0, kp=60.0, kvb=24.0)


def softplus(x):
    return x if x > 30.0 else math.log1p(math.exp(x))


def triode_current(vg, vp, t=TRIODE_12AX7):
    vp = max(vp, 1e-9)
    e1 = vp / t["kp"] * softplus(t["kp"] * (1.0 / t["mu"] + vg / math.sqrt(t["kvb"] + vp * vp)))
    return 2.0 * e1 ** t["ex"] / t["kg1"] if e1 > 0.0 else 0.0


def pentode_current(vg, vs, vp, t=PENTODE):
    e1 = vs / t["kp"] * softplus(t["kp"] * (1.0 / t["mu"] + vg / vs))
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


def sweep(fn, start, span, points=N):
    return np.array([fn(start + span * i / (points - 1)) for i in range(points)])


def exact_ends(c, first, last, tolerance):
    """Affine correction onto the exact end values; refuses large corrections."""
    corrected = first + (last - first) * (c - c[0]) / (c[-1] - c[0])
    worst = float(np.max(np.abs(corrected - c)))
    if worst > tolerance:
        raise RuntimeError("end correction %.4g exceeds %.4g" % (worst, tolerance))
    return corrected


def solve_start(fn, first, lo, hi):
    return brentq(lambda v: fn(v) - first, lo, hi, xtol=1e-12)


def triode_table(first, last, supply, gain, lo=-12.0, hi=4.0, points=N, rl_lo=20e3):
    """Common-cathode stage: the load line is solved for the stated end values."""
    span = min(supply / gain, MAX_TRIODE_SPAN)

    def last_for(rl):
        start = solve_start(lambda v: triode_stage(v, supply, rl), first, lo, hi)
        return triode_stage(start + span, supply, rl) - last, start

    rl = brentq(lambda r: last_for(r)[0], rl_lo, 2e6, xtol=1e-6)
    start = last_for(rl)[1]
    raw = sweep(lambda v: triode_stage(v, supply, rl), start, span, points)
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


def power_table(first, last, screen, load, cutoff_fraction, span=70.0):
    """Power tube into a fixed plate load, mapped onto its stated first and last value (a first
    value above 0 means the table starts just above cut-off)."""
    cut = -screen / PENTODE["mu"] - cutoff_fraction * span
    raw = sweep(lambda v: loaded_pentode(v, screen, screen, load), cut, span)
    c = first + (last - first) * (raw - raw[0]) / (raw[-1] - raw[0])
    slopes = np.diff(c)
    assert slopes[-1] < 0.05 * slopes.max(), "the power curve must saturate within the table"
    return c, "pentode, %.0f ohm load, grid %.3f..%.3f V" % (load, cut, cut + span)


def dip_triode_table(first, low, last, supply, gain, dip_index):
    """Triode stage that bottoms out at `low` (entry dip_index) and recovers to `last`: the stage
    model falls over the first dip_index + 1 entries; the recovery after it (the bias shift that
    grid current leaves on the stage when it is measured with a signal, which a static model
    does not give) is a raised-cosine rise of the measured depth."""
    fall, note = triode_table(first, low, supply, gain, points=dip_index + 1)
    rest = N - 1 - dip_index
    rise = np.array([low + (last - low) * 0.5 * (1.0 - math.cos(math.pi * j / rest)) for j in range(1, rest + 1)])
    return np.concatenate([fall, rise]), note + ", bottom at entry %d, recovery to the end" % dip_index


VT = 0.025852  # thermal voltage at 300 K


def shockley(v, i_s, n):
    return i_s * math.expm1(v / (n * VT))


def diode_clipper(x, r, f_is, f_n, r_is, r_n):
    """Voltage across an antiparallel diode pair fed from x through r (forward diode for
    positive voltages: f_is, f_n; reverse diode: r_is, r_n)."""
    g = lambda y: x - y - r * (shockley(y, f_is, f_n) - shockley(-y, r_is, r_n))
    return brentq(g, -abs(x) - 1e-12, abs(x) + 1e-12, xtol=1e-15)


def clipper_table(low, high, drive, r, f_n, r_n):
    """Antiparallel diode pair driven over -drive..+drive volts through r: the two saturation
    currents are solved so that the clipper gives exactly `low` and `high` volts at the ends (the
    diode law is linear in them)."""
    # At each end: (x - y) / r = f_is * F(y) - r_is * R(y), two linear equations.
    rows, rhs = [], []
    for x, y in ((-drive, low), (drive, high)):
        rows.append([math.expm1(y / (f_n * VT)), -math.expm1(-y / (r_n * VT))])
        rhs.append((x - y) / r)
    (a, b), (c, d) = rows
    det = a * d - b * c
    f_is, r_is = (rhs[0] * d - b * rhs[1]) / det, (a * rhs[1] - c * rhs[0]) / det
    assert f_is > 0.0 and r_is > 0.0
    c = sweep(lambda x: diode_clipper(x, r, f_is, f_n, r_is, r_n), -drive, 2.0 * drive)
    return c, "diode pair, +-%.2f V through %.0f ohm, Is %.3g A (n %.2f) / %.3g A (n %.2f)" % (
        drive, r, f_is, f_n, r_is, r_n)


def odd_table(fn, drive):
    """Exactly odd-symmetric curve over -drive..+drive: the negative half mirrors the positive."""
    half = np.array([fn(drive * (2 * i + 1 - N) / (N - 1)) for i in range(N // 2, N)])
    return np.concatenate([-half[::-1], half])


def symmetric_clipper_volts(x, r, i_s, n):
    reach = min(abs(x), 2.0) + 1e-12  # a diode pair never holds more than 2 V
    return brentq(lambda y: x - y - 2.0 * r * i_s * math.sinh(y / (n * VT)), -reach, reach, xtol=1e-15)


def fuzz_table(end, drive, r, n):
    """Fuzz stage: the swing is held by a matched germanium diode pair fed through r; the
    saturation current is solved so that the full drive gives exactly `end` volts."""
    i_s = (drive - end) / r / (2.0 * math.sinh(end / (n * VT)))
    c = odd_table(lambda x: symmetric_clipper_volts(x, r, i_s, n), drive)
    c[-1], c[0] = end, -end  # the solver's last bits
    return c, "matched diode pair, +-%.2f V through %.0f ohm, Is %.3g A (n %.2f)" % (drive, r, i_s, n)


def op_amp_clipper_table(drive, rg, rf, i_s, n, kind):
    """Op-amp stage normalised to its full-drive output:
    "hard"      gain rf/rg (within its 4.5 V swing) into an antiparallel silicon pair to ground
                through 1 kOhm,
    "feedback"  non-inverting, diode pair parallel to rf in the feedback path,
    "inverting" inverting, diode pair parallel to rf in the feedback path."""
    def feedback_volts(i):
        return brentq(lambda v: v / rf + 2.0 * i_s * math.sinh(v / (n * VT)) - i, -2.0, 2.0, xtol=1e-15)

    if kind == "hard":
        # The op-amp's output swings at most 4.5 V either way (9 V single supply).
        fn = lambda x: symmetric_clipper_volts(max(-4.5, min(4.5, x * rf / rg)), 1e3, i_s, n)
    elif kind == "feedback":
        fn = lambda x: x + feedback_volts(x / rg)
    else:
        fn = lambda x: -feedback_volts(x / rg)
    raw = odd_table(fn, drive)
    c = raw / abs(raw[-1])
    c[0], c[-1] = np.sign(c[0]), np.sign(c[-1])
    return c, "op-amp %s clipper, +-%.3g V, %.0f/%.0f ohm, Is %.3g A (n %.2f)" % (kind, drive, rg, rf, i_s, n)


def differential_pair_table(low, high):
    """Bipolar differential pair (long-tailed), output the normalised collector-current
    difference tanh((x - offset) / 2Vt); the drive and the input offset are the ones that give
    the stated ends."""
    a, b = math.atanh(-low), math.atanh(high)
    drive = VT * (a + b)         # (drive + offset) / 2Vt = a, (drive - offset) / 2Vt = b
    offset = VT * (a - b)
    c = sweep(lambda x: math.tanh((x - offset) / (2.0 * VT)), -drive, 2.0 * drive)
    c[0], c[-1] = low, high
    return c, "differential pair, +-%.2f mV, offset %.3f mV" % (drive * 1e3, offset * 1e3)


def pnp_switch(vs, vcc, rb, rc, i_es, i_cs, alpha_f, alpha_r, leakage):
    """Collector voltage of a germanium PNP stage (emitter grounded, collector through rc to -vcc,
    base driven from vs through rb): Ebers-Moll with a collector leakage current."""
    def ebers_moll(vb, vc):
        fe, fc = math.expm1(-vb / VT), math.expm1((vc - vb) / VT)
        ie = i_es * fe - alpha_r * i_cs * fc
        ic = alpha_f * i_es * fe - i_cs * fc + leakage
        return ie, ic

    def at_base(vb):
        vc = brentq(lambda v: ebers_moll(vb, v)[1] - (v + vcc) / rc, -vcc - 1.0, 0.5, xtol=1e-14)
        ie, ic = ebers_moll(vb, vc)
        return vc, ie - ic  # base current, out of the base into rb

    vb = brentq(lambda v: at_base(v)[1] - (v - vs) / rb, min(vs, -0.6) - 1e-9, max(vs, 0.0) + 0.5, xtol=1e-14)
    return at_base(vb)[0]


def transistor_table(low, high, drive_lo, drive_hi):
    """Germanium PNP switch on a 9 V supply over a base drive from drive_lo to drive_hi volts: it
    sits on its leakage at one end and saturates at the other, flat at both; the computed
    curve is mapped onto the stated collector voltages (a correction checked to stay small)."""
    fn = lambda v: pnp_switch(v, 9.0, 2.2e3, 10e3, 1e-7, 2e-7, 0.99, 0.5, 30e-6)
    raw = sweep(fn, drive_lo, drive_hi - drive_lo)
    c = low + (high - low) * (raw - raw[0]) / (raw[-1] - raw[0])
    assert np.max(np.abs(c - raw)) < 0.5, "collector voltages too far from the model"
    return c, "germanium PNP, 9 V, base drive %.2f..%.2f V (raw %.4f..%.4f V)" % (drive_lo, drive_hi, raw[0], raw[-1])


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


# Curves that fall with rising index (triode stages, the falling halves of the inverters, the
# inverting echo drive); DIPPING ones fall to a bottom and recover; all others rise.
FALLING = {"ChimeComboIntoA1a", "ChimeComboA1atoK2a", "ChimeComboMixtoA5B", "VorarOzeStage1", "VorarOzeStage2",
           "VorarOzeSplitterN", "VarovaRovirSplitterN", "RozorAdeDist"}
DIPPING = {"ReduDariStage3"}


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

    # Measured end values below: the tweed bass combo's and vintage stack's stages, the
    # modified vintage stack's power tube, the British power model's third stage (its bottom
    # 0.15014 too) and power tube, the modern lead stack's splitter 2 and power tube,
    # ModernHighGainA2btoA3a, the high-gain drop's splitter halves, BassStackV16toV11 and every
    # pedal and echo stage. The other ends are chosen constants of the stage's kind (triodes
    # fall from 0.78-0.93 to 0.2-0.45, the modern lead stack's stages from 0.83-0.93 to
    # 0.25-0.72, inverter halves mirror each other, power tubes rise from cut-off to 0.75-0.95).
    # Triode spans follow each model's table gain on a 300 V preamp supply (capped, see
    # MAX_TRIODE_SPAN); long-tailed pairs use 82 kOhm plate loads on a 22 kOhm tail.
    def triode(name, first, last, gain, supply=300.0, **kw):
        FALLING.add(name)
        add(name, triode_table(first, last, supply, gain, **kw))

    def ltp_pair(falling, rising, f_ends, r_ends, f_gain, r_gain, supply=330.0):
        kw = dict(rl=82e3, rt=22e3, vbias=50.0, lo=-30, hi=30)
        FALLING.add(falling)
        add(falling, pair_table("ltp_driven", f_ends[0], f_ends[1], supply, f_gain, **kw))
        add(rising, pair_table("ltp_other", r_ends[0], r_ends[1], supply, r_gain, **kw))

    def power(name, last, screen=420.0, load=2000.0, cutoff_fraction=0.55, first=0.0):
        add(name, power_table(first, last, screen, load, cutoff_fraction))

    # Tweed bass combo.
    triode("TweedBassComboBright1toV11", 0.887, 0.208, 22.3871994)
    triode("TweedBassComboV11toV28", 0.812, 0.341, 21.8775997)
    # Clean combo: its inverter halves are a long-tailed pair; the power tubes are the modern
    # high-gain model's.
    triode("CleanComboA1atoA1b", 0.884, 0.268, 44.7)
    ltp_pair("CleanComboG7atoA7a", "CleanComboG7atoA7b", (0.861, 0.552), (0.537, 0.852), 12.8825, 15.3109)
    # Vintage stack.
    triode("VintageStackInItoA1B", 0.906, 0.381, 40.2717018)
    triode("VintageStackA1BtoK2B", 0.92666, 0.29637, 13.3352003)
    ltp_pair("VintageStackG3AtoA3A", "VintageStackG3AtoA3B", (0.898, 0.541), (0.528, 0.843), 43.1519012, 47.3151016)
    power("VintageStackG4toIA4", 0.686)
    # Modified vintage stack: its power curve starts just above cut-off.
    triode("VintageStackModStage1", 0.902, 0.297, 30.5492115)
    triode("VintageStackModStage2", 0.858, 0.362, 16.9824371)
    triode("VintageStackModStage3", 0.823, 0.262, 59.5662155)
    ltp_pair("VintageStackModSplitterN", "VintageStackModSplitterP", (0.842, 0.463), (0.471, 0.851), 21.6271858, 23.4422874)
    power("VintageStackModPowerTube", 0.35471, first=0.00090602)
    # British lead mk2.
    triode("Dero800DE2BoostStage", 0.931, 0.418, 48.9778824)
    triode("Dero800DE2Stage1", 0.884, 0.281, 11.0917482)
    triode("Dero800DE2Stage2", 0.833, 0.306, 63.0957336)
    ltp_pair("Dero800DE2SplitterN", "Dero800DE2SplitterP", (0.874, 0.486), (0.492, 0.866), 26.6072502, 32.3593674)
    power("Dero800DE2PowerTube", 0.902)
    # British power: stage 3 bottoms out and recovers slightly.
    triode("ReduDariStage1Bril", 0.862, 0.243, 59.5662155)
    triode("ReduDariStage1Norm", 0.871, 0.252, 40.7380295)
    triode("ReduDariStage2", 0.802, 0.334, 3.03738618)
    add("ReduDariStage3", dip_triode_table(0.781, 0.15014, 0.15150, 300.0, 8.70963573, 212))
    ltp_pair("ReduDariSplitterN", "ReduDariSplitterP", (0.856, 0.472), (0.481, 0.861), 8.60993767, 20.1836643)
    power("ReduDariPowerTube", 1.0)
    # Citrus drive: a cathodyne inverter as in the tweed lux; it shares that model's power tube.
    triode("VarovaRovirStage1", 0.893, 0.292, 34.6736832)
    triode("VarovaRovirStage2", 0.842, 0.318, 65.3130569)
    triode("VarovaRovirStage3", 0.781, 0.223, 23.1739464)
    add("VarovaRovirSplitterP", pair_table("cathodyne_cathode", 0.130, None, 300.0, 2.34422874, r=47e3, lo=-150, hi=250))
    add("VarovaRovirSplitterN", pair_table("cathodyne_plate", 0.870, None, 300.0, 2.90402269, r=47e3, lo=-150, hi=250))
    # Modern lead stack: the two third stages are one circuit reached from either channel.
    triode("ModernLeadStackStage1", 0.912, 0.301, 45.1855927)
    triode("ModernLeadStackStage2Lead", 0.884, 0.357, 12.3737116)
    triode("ModernLeadStackStage2Rhythm", 0.861, 0.421, 13.9636841)
    triode("ModernLeadStackStage3Lead", 0.893, 0.452, 1.28824949)
    FALLING.add("ModernLeadStackStage3Rhythm")
    t["ModernLeadStackStage3Rhythm"] = t["ModernLeadStackStage3Lead"].copy()
    notes["ModernLeadStackStage3Rhythm"] = notes["ModernLeadStackStage3Lead"] + " (the lead channel's stage)"
    triode("ModernLeadStackStage4", 0.902, 0.283, 26.6072502)
    triode("ModernLeadStackStage5", 0.871, 0.342, 30.9029541)
    triode("ModernLeadStackStage6", 0.834, 0.452, 2.0892961)
    triode("ModernLeadStackStage8", 0.927, 0.251, 30.9029541)
    ltp_pair("ModernLeadStackSplitter1", "ModernLeadStackSplitter2", (0.866, 0.452), (0.449, 0.868), 23.9883289, 23.9883289)
    power("ModernLeadStackPowerTube", 0.93803)
    # Modern high gain.
    triode("ModernHighGainA2btoA3a", 0.71751, 0.28288, 65.3)
    triode("ModernHighGainR_G2atoA2a", 0.882, 0.271, 67.6)
    triode("ModernHighGainG2btoA2b", 0.904, 0.352, 13.3)
    ltp_pair("ModernHighGainG5batoA5a", "ModernHighGainG5batoA5b", (0.879, 0.503), (0.511, 0.872), 51.64, 51.46)
    power("ModernHighGainR_G7toI67", 0.752)
    # Modern high-gain drop.
    triode("ModernHighGainDropStage1", 0.921, 0.312, 55.5904274)
    triode("ModernHighGainDropStage2", 0.863, 0.284, 51.8800049)
    triode("ModernHighGainDropStage3", 0.804, 0.402, 7.37055159)
    triode("ModernHighGainDropStage4", 0.889, 0.262, 86.0993729)
    ltp_pair("ModernHighGainDropSplitterN", "ModernHighGainDropSplitterP", (0.89906, 0.48091), (0.50806, 0.87422), 19.2752495, 23.7137375)
    power("ModernHighGainDropPowerTube", 0.823)
    # Hot-rod lead.
    triode("HotRodLeadStage1", 0.912, 0.272, 84.1395111)
    triode("HotRodLeadStage2", 0.851, 0.383, 5.30884457)
    triode("HotRodLeadStage3", 0.883, 0.301, 66.0693436)
    triode("HotRodLeadStage4", 0.812, 0.411, 1.0)
    triode("HotRodLeadStage5", 0.872, 0.331, 15.3108749)
    triode("HotRodLeadStage7", 0.931, 0.292, 89.1250916)
    ltp_pair("HotRodLeadSplitter1", "HotRodLeadSplitter2", (0.862, 0.491), (0.502, 0.858), 34.6736832, 21.6271858)
    power("HotRodLeadPowerTube", 0.951)
    # Bass stack.
    triode("BassStackIntoV16", 0.893, 0.302, 35.89)
    triode("BassStackR35toV33", 0.921, 0.331, 38.02)
    triode("BassStackV16toV11", 0.63407, 0.17966, 34.28, rl_lo=60e3)
    # Rizavevazaz.
    triode("RizavevazazInput", 0.902, 0.301, 22.3872108)
    triode("RizavevazazDrive1", 0.862, 0.262, 32.3593674)
    triode("RizavevazazDrive2", 0.792, 0.381, 7.7624712)
    triode("RizavevazazDrive3", 0.843, 0.312, 14.7910843)
    triode("RizavevazazClean", 0.923, 0.342, 69.1830978)
    triode("RizavevazazCommon", 0.881, 0.292, 11.6144857)
    ltp_pair("RizavevazazSplitterN", "RizavevazazSplitterP", (0.871, 0.502), (0.521, 0.862), 32.1736259, 31.622776)

    # Pedal and tape-machine stages (volts, or normalised where the stage's level is set
    # elsewhere).
    add("BigFuzz", fuzz_table(0.23516, 4.0, 47e3, 1.3))
    add("VazuRudTransistor", transistor_table(-8.685943144, -0.519462254, 0.4, -1.0))
    add("VazediDozaraDistortion", op_amp_clipper_table(0.045, 4.7e3, 470e3, 2.52e-9, 1.752, "hard"))
    add("VazediDozaraOverdrive", op_amp_clipper_table(0.5, 4.7e3, 470e3, 2.52e-9, 1.752, "feedback"))
    add("CatClipper", clipper_table(-0.60072, 0.62055, 4.5, 1e3, 1.9, 1.9))
    add("ZaDivoClipper", clipper_table(-0.78421, 0.78375, 4.5, 10e3, 1.75, 1.75))
    add("ZuduzaraClipper", clipper_table(-0.66620, 0.64935, 4.5, 2.2e3, 1.8, 1.8))
    add("RozorAdeDist", op_amp_clipper_table(1.0, 10e3, 100e3, 2.52e-9, 1.752, "inverting"))
    add("SpaceTapePreamp", differential_pair_table(-0.99727, 0.98974))
    return t, notes


def check(t):
    for name, c in t.items():
        assert len(c) == N and np.all(np.isfinite(c)), name
        d = np.diff(c)
        if name in DIPPING:
            k = int(np.argmin(c))
            assert np.all(d[:k] <= 1e-12) and np.all(d[k:] >= -1e-12), name + " must fall, then rise"
        elif name in FALLING:
            assert np.all(d <= 1e-12), name + " must fall"
        else:
            assert np.all(d >= -1e-12), name + " must rise"


def write(t, notes, directory):
    with open(os.path.join(directory, "WaveShapingCurves.inc"), "w") as f:
        f.write("// Generated by tools/amps/make_wave_shaping_curves.py; do not edit.\n")
        f.write("// CURVE(name, values): 256 normalised stage outputs over the table's input span.\n")
        for name, c in t.items():
            f.write("\n// %s: %s\n" % (name, notes[name]))
            f.write("CURVE(%s, {\n" % name)
            for i in range(0, N, 4):
                f.write("    " + ", ".join("%.17g" % v for v in c[i:i + 4]) + ",\n")
            f.write("})\n")
    # The names alone, in the same order, for the declarations (every table's source reads
    # them; the values are compiled once).
    with open(os.path.join(directory, "WaveShapingCurveNames.inc"), "w") as f:
        f.write("// Generated by tools/amps/make_wave_shaping_curves.py; do not edit.\n")
        for name in t:
            f.write("CURVE_NAME(%s)\n" % name)


if __name__ == "__main__":
    tables, notes = build()
    check(tables)
    # An optional argument names another output directory (the tests regenerate into a temp dir).
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write(tables, notes, out)
    for n in tables:
        print("%-22s %.5f .. %.5f  %s" % (n, tables[n][0], tables[n][-1], notes[n]))
    sys.exit(0)

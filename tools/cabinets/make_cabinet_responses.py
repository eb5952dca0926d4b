#!/usr/bin/python3
"""Makes the stand-in cabinet and room impulse responses.

Recorded responses are content that this source tree does not carry, so plausible ones are
synthesised: a loudspeaker-like band-limited response (cone resonance, roll-off, presence
peaks), a comb from the microphone's reflection off the floor or baffle, and a short noise
tail; room responses add early reflections and a decaying, darkened noise tail. Every
response is seeded from its name, so the output is the same on every build.

Writes:
  --content DIR   DIR/"Matched Cabinet Pro"/<stem>_<A|B>.vtir and <stem>_room_<A|B>.vtir
                  (two-channel float WAVE payloads, version 2, type 156000)
  --cpp FILE      a C++ source with the control-room sets' and the matched-cabinet models'
                  microphone responses as float arrays
"""

import argparse
import io
import os
import struct
import sys
import zlib

import numpy as np
from scipy import signal

# Keeps the source tree free of bytecode caches.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtir  # noqa: E402

MATCHED_CABINET_PRO_TYPE = 156000
MATCHED_CABINET_PRO_FOLDER = "Matched Cabinet Pro"
# The cabinet file stems by cabinet index (0..25).
MATCHED_CABINET_PRO_STEMS = [
    "ACBox", "BassPro", "Citrus", "CoolPlex", "Riraveroz", "ZezeVerov", "HotPlex", "VorIraz",
    "DozoZuz", "Jump", "Vude800", "Plex", "Davidiza", "TwangReverb", "TweedDelight", "Tweedman",
    "Ultrasonic", "Vad51", "Rovaviz", "DevoZivarev", "FireBreather", "ZazaZadovo", "VodivEver100",
    "ZUDodEZ", "ReverbDelight", "BassRage",
]
PRO_RATE = 48000
PRO_CABINET_SECONDS = 0.25
PRO_ROOM_SECONDS = 0.6

# Control-room sets: id, rate, length, microphone names. Set 3 shares its microphones 1, 2,
# 5, 6 and 7 with set 2 (0-based 0, 1, 4, 5, 6).
CONTROL_ROOM_SETS = [
    (0, 96000, 4096, ["RIB 121", "CON 89", "CON 47", "CON 67", "DYN 421", "DYN 441", "CON 54"]),
    (1, 96000, 4096, ["RIB 121", "DYN 57", "CON 47", "CON 87", "DYN 421", "DYN 441"]),
    (5, 96000, 4096, ["RIB 121", "DYN 57", "CON 47", "CON 87", "DYN 421", "DYN 441"]),
    (2, 96000, 4096, ["RIB 121", "DYN 57", "CON 47", "CON 67", "DYN 421", "DYN 441", "DYN 20", "RIB 160"]),
    (3, 96000, 4096, ["RIB 121", "DYN 57", "DYN 57", "CON 89", "DYN 421", "DYN 441", "DYN 20", "DYN 40"]),
    (4, 96000, 4096, ["RIB 121", "DYN 57", "CON 47", "CON 67", "DYN 421", "DYN 441", "DYN 20", "DYN 40"]),
    (10, 48000, 2048, ["47 M", "149 M", "47 M+", "149 M+", "47 V", "149 V", "47 V+", "149 V+"]),
]
SHARED_MICROPHONES = {(3, m): (2, m) for m in (0, 1, 4, 5, 6)}

# Matched-cabinet models: id, rate, length (two microphones each).
MATCHED_CABINET_MODELS = [
    (13, 96000, 4096), (14, 96000, 4096), (12, 96000, 4096), (25, 96000, 4096), (15, 96000, 4096),
    (24, 96000, 4096), (16, 96000, 4096), (17, 96000, 4096), (20, 96000, 4096), (22, 96000, 4096),
    (19, 96000, 4096), (21, 96000, 4096), (23, 96000, 4096), (18, 96000, 4096), (27, 96000, 4096),
    (28, 96000, 4096), (11, 44100, 2048), (0, 44100, 2048), (1, 44100, 2048), (2, 44100, 2048),
    (3, 44100, 2048), (4, 44100, 2048), (7, 44100, 2048), (9, 44100, 2048), (6, 44100, 2048),
    (8, 44100, 2048), (10, 44100, 2048), (5, 44100, 2048), (26, 48000, 2048),
]

SPEED_OF_SOUND = 343.0


def rng_for(name):
    return np.random.default_rng(zlib.crc32(name.encode("utf-8")))


def peaking(rate, freq, q, gain_db):
    """RBJ peaking biquad as one second-order section."""
    a = 10.0 ** (gain_db / 40.0)
    w = 2.0 * np.pi * freq / rate
    alpha = np.sin(w) / (2.0 * q)
    b = [1 + alpha * a, -2 * np.cos(w), 1 - alpha * a]
    den = [1 + alpha / a, -2 * np.cos(w), 1 - alpha / a]
    return np.array([[b[0] / den[0], b[1] / den[0], b[2] / den[0], 1.0, den[1] / den[0], den[2] / den[0]]])


def resonant_highpass(rate, freq, q):
    """RBJ high-pass biquad: the cone's low resonance in a closed or open cabinet."""
    w = 2.0 * np.pi * freq / rate
    alpha = np.sin(w) / (2.0 * q)
    c = np.cos(w)
    b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
    den = [1 + alpha, -2 * c, 1 - alpha]
    return np.array([[b[0] / den[0], b[1] / den[0], b[2] / den[0], 1.0, den[1] / den[0], den[2] / den[0]]])


def microphone_brightness(name):
    """Roll-off frequency scale by microphone kind: ribbons darker, condensers brighter."""
    upper = name.upper()
    if upper.startswith("RIB"):
        return 0.7
    if upper.startswith("CON") or upper.startswith("47") or upper.startswith("149"):
        return 1.3
    return 1.0


def speaker_response(name, rate, length, brightness=1.0):
    """A mono close-microphone cabinet response of `length` samples."""
    rng = rng_for(name)
    x = np.zeros(length)
    # Distance from the cone: 2-10 cm of flight before the first arrival.
    onset = int(round(rng.uniform(0.02, 0.10) / SPEED_OF_SOUND * rate))
    x[min(onset, length - 1)] = 1.0

    sections = [resonant_highpass(rate, rng.uniform(70.0, 120.0), rng.uniform(1.0, 2.5))]
    cutoff = min(rng.uniform(3500.0, 6000.0) * brightness, 0.45 * rate)
    sections.append(signal.butter(4, cutoff, btype="low", fs=rate, output="sos"))
    for _ in range(int(rng.integers(2, 4))):
        sections.append(peaking(rate, rng.uniform(1200.0, 4200.0), rng.uniform(1.5, 5.0), rng.uniform(-6.0, 6.0)))
    sos = np.vstack(sections)
    h = signal.sosfilt(sos, x)

    # The reflection off the floor or the baffle: a comb from a path 10-50 cm longer.
    delay = int(round(rng.uniform(0.10, 0.50) / SPEED_OF_SOUND * rate))
    gain = rng.uniform(0.2, 0.45) * (1 if rng.random() < 0.7 else -1)
    if 0 < delay < length:
        h[delay:] += gain * h[:-delay]

    # Cabinet and cone ringing: a short, darkened noise tail.
    t = np.arange(length) / rate
    tail = rng.standard_normal(length) * np.exp(-t / rng.uniform(0.004, 0.012))
    tail = signal.sosfilt(signal.butter(2, cutoff * 0.8, btype="low", fs=rate, output="sos"), tail)
    h += 0.03 * tail
    return finish(h)


def room_response(name, rate, length, close):
    """A mono room response: the close response, early reflections and a decaying tail."""
    rng = rng_for(name)
    h = np.zeros(length)
    predelay = int(rng.uniform(0.002, 0.008) * rate)
    h[predelay:predelay + len(close)] += 0.5 * close[: max(0, length - predelay)]
    for _ in range(int(rng.integers(5, 12))):
        at = int(rng.uniform(0.003, 0.035) * rate)
        g = rng.uniform(0.1, 0.4) * (1 if rng.random() < 0.5 else -1) * np.exp(-at / rate / 0.05)
        end = min(length, at + len(close))
        h[at:end] += g * close[: end - at]
    t = np.arange(length) / rate
    rt60 = rng.uniform(0.25, 0.6)
    late = rng.standard_normal(length) * np.exp(-6.91 * t / rt60)
    late = signal.sosfilt(signal.butter(2, [150.0, 6000.0], btype="band", fs=rate, output="sos"), late)
    onset = np.clip((t - predelay / rate) / 0.02, 0.0, 1.0)
    h += 0.15 * late * onset
    return finish(h)


def finish(h):
    """Fades out the last fifth and scales the peak to 0.5."""
    n = len(h)
    fade = max(1, n // 5)
    h = h.copy()
    h[n - fade:] *= 0.5 * (1.0 + np.cos(np.linspace(0.0, np.pi, fade)))
    peak = np.max(np.abs(h))
    return (h * (0.5 / peak) if peak > 0 else h).astype(np.float32)


def float_wave(channels, rate):
    """A RIFF WAVE file of 32-bit float samples (format 3) with a "fact" chunk."""
    frames = np.stack(channels, axis=1).astype("<f4")
    data = frames.tobytes()
    count = len(channels)
    fmt = struct.pack("<HHIIHHH", 3, count, rate, rate * 4 * count, 4 * count, 32, 0)
    fact = struct.pack("<I", frames.shape[0])
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write_matched_cabinet_pro(content):
    folder = os.path.join(content, MATCHED_CABINET_PRO_FOLDER)
    os.makedirs(folder, exist_ok=True)
    cab_length = int(PRO_CABINET_SECONDS * PRO_RATE)
    room_length = int(PRO_ROOM_SECONDS * PRO_RATE)
    for stem in MATCHED_CABINET_PRO_STEMS:
        for letter in ("A", "B"):
            key = "pro/%s/%s" % (stem, letter)
            left = speaker_response(key + "/L", PRO_RATE, cab_length)
            right = speaker_response(key + "/R", PRO_RATE, cab_length)
            cabinet = float_wave([left, right], PRO_RATE)
            room = float_wave([room_response(key + "/roomL", PRO_RATE, room_length, left),
                               room_response(key + "/roomR", PRO_RATE, room_length, right)], PRO_RATE)
            for name, wave in (("%s_%s.vtir" % (stem, letter), cabinet), ("%s_room_%s.vtir" % (stem, letter), room)):
                vtir.write_file(os.path.join(folder, name), vtir.encode(wave, 2, MATCHED_CABINET_PRO_TYPE))


def c_array(name, samples):
    values = ["%.8ef" % v for v in samples.tolist()]
    lines = [", ".join(values[i:i + 8]) for i in range(0, len(values), 8)]
    return "alignas(16) const float %s[%d] = {\n    %s,\n};\n" % (name, len(samples), ",\n    ".join(lines))


def write_cpp(path):
    out = io.StringIO()
    out.write("// Generated by tools/cabinets/make_cabinet_responses.py: stand-in microphone responses of the\n"
              "// control-room sets and the matched-cabinet models. Do not edit.\n"
              "#include \"components/cabinets/CabinetResponseData.h\"\n\n#include <iterator>\n\n"
              "namespace OVN::DSP {\n\nnamespace {\n\n"
              "struct Response {\n    int32_t id;\n    int32_t microphone;\n    int32_t length;\n"
              "    const float* samples;\n};\n\n")
    control_room = []
    for set_id, rate, length, microphones in CONTROL_ROOM_SETS:
        for m, mic in enumerate(microphones):
            shared = SHARED_MICROPHONES.get((set_id, m))
            if shared is not None:
                control_room.append((set_id, m, length, "kControlRoom%d_%d" % shared))
                continue
            name = "kControlRoom%d_%d" % (set_id, m)
            samples = speaker_response("controlroom/%d/%d/%s" % (set_id, m, mic), rate, length,
                                       microphone_brightness(mic))
            out.write(c_array(name, samples))
            control_room.append((set_id, m, length, name))
    matched = []
    for model_id, rate, length in MATCHED_CABINET_MODELS:
        for m in range(2):
            name = "kMatchedCabinet%d_%d" % (model_id, m)
            samples = speaker_response("matched/%d/%d" % (model_id, m), rate, length, 1.0 if m == 0 else 1.25)
            out.write(c_array(name, samples))
            matched.append((model_id, m, length, name))
    for table, rows in (("kControlRoomResponses", control_room), ("kMatchedCabinetResponses", matched)):
        out.write("\nconst Response %s[] = {\n" % table)
        for row in rows:
            out.write("    {%d, %d, %d, %s},\n" % row)
        out.write("};\n")
    out.write("""
const float* find(const Response* begin, const Response* end, int32_t id, int32_t microphone, int32_t length)
{
    for (const Response* r = begin; r != end; ++r) {
        if (r->id == id && r->microphone == microphone)
            return r->length == length ? r->samples : nullptr;
    }
    return nullptr;
}

} // namespace

const float* controlRoomCabinetResponse(int32_t setId, int32_t microphone, int32_t length)
{
    return find(std::begin(kControlRoomResponses), std::end(kControlRoomResponses), setId, microphone, length);
}

const float* matchedCabinetResponse(int32_t modelId, int32_t microphone, int32_t length)
{
    return find(std::begin(kMatchedCabinetResponses), std::end(kMatchedCabinetResponses), modelId, microphone, length);
}

} // namespace OVN::DSP
""")
    temp = path + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(out.getvalue())
    os.replace(temp, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--content", help="content folder that receives the .vtir files")
    parser.add_argument("--cpp", help="C++ source that receives the model tables' responses")
    parser.add_argument("--stamp", help="file touched after everything was written")
    args = parser.parse_args(argv)
    if args.content:
        write_matched_cabinet_pro(args.content)
    if args.cpp:
        os.makedirs(os.path.dirname(os.path.abspath(args.cpp)), exist_ok=True)
        write_cpp(args.cpp)
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("done\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/python3
"""Scrambled impulse-response files (".vtir").

Layout: eighteen little-endian 32-bit words (magic "ritv", version, type id, fifteen
reserved words, all 0 here), then the bytes of a RIFF WAVE file, padded with zero bytes to a
whole word, each word XOR-ed with one fixed mask.

Usage:
  vtir.py encode --version N --type ID IN.wav OUT.vtir
  vtir.py decode IN.vtir OUT.wav     (the unscrambled payload, padding included)
"""

import argparse
import os
import struct
import sys
import tempfile

MAGIC = 0x76746972  # 'vtir' as a little-endian word: the file starts with b"ritv"
MASK = 0x9E3779B9
HEADER_WORDS = 18


def _xor_words(data: bytes) -> bytes:
    """XORs every whole little-endian word with the mask; a trailing partial word is dropped."""
    count = len(data) // 4
    words = struct.unpack("<%dI" % count, data[: count * 4])
    return struct.pack("<%dI" % count, *(w ^ MASK for w in words))


def encode(wave: bytes, version: int, type_id: int) -> bytes:
    padded = wave + b"\0" * (-len(wave) % 4)
    header = struct.pack("<3I", MAGIC, version, type_id & 0xFFFFFFFF) + b"\0" * (4 * (HEADER_WORDS - 3))
    return header + _xor_words(padded)


def decode(data: bytes):
    """Returns (version, type id, payload) or raises ValueError."""
    if len(data) < 4 * HEADER_WORDS:
        raise ValueError("short header")
    magic, version, type_id = struct.unpack_from("<3I", data)
    if magic != MAGIC:
        raise ValueError("not a vtir file")
    return version, type_id, _xor_words(data[4 * HEADER_WORDS:])


def write_file(path: str, data: bytes) -> None:
    """Writes through a temporary file in the same folder and a rename."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".vtir-")
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    enc = sub.add_parser("encode")
    enc.add_argument("--version", type=int, required=True)
    enc.add_argument("--type", type=int, required=True)
    enc.add_argument("input")
    enc.add_argument("output")
    dec = sub.add_parser("decode")
    dec.add_argument("input")
    dec.add_argument("output")
    args = parser.parse_args(argv)
    with open(args.input, "rb") as f:
        data = f.read()
    if args.command == "encode":
        write_file(args.output, encode(data, args.version, args.type))
    else:
        write_file(args.output, decode(data)[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

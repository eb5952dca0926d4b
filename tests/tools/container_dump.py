#!/usr/bin/python3
"""Independent reader of sound container files, for the tests.

  container_dump.py tree FILE
      Walks the item tree: checks every record, frame and child-list length and prints one
      line per item and per child entry (exit status 1 on any inconsistency).
  container_dump.py fields OFFSET LAYOUT FILE
      Reads values from OFFSET: LAYOUT is a space-separated list of u8 u16 u32 u64 f32 text16
      text8 guid; prints one value per line (text16/text8 as Python repr, guid as the
      canonical text of a GUID stored in field layout).
  container_dump.py tempo VALUE... FILE
      Prints each float's 32-bit pattern in upper-case hexadecimal without leading zeros
      (FILE is not read).

Everything is little-endian: struct '<', codecs 'utf-16-le', uuid.UUID(bytes_le=...).
"""
import codecs
import struct
import sys
import uuid

DOMAIN = 0x4F565344
MAGIC = 0x6F767368


class Damaged(Exception):
    pass


def u32(data, at):
    if at + 4 > len(data):
        raise Damaged("u32 past the end at %d" % at)
    return struct.unpack_from("<I", data, at)[0]


def u64(data, at):
    if at + 8 > len(data):
        raise Damaged("u64 past the end at %d" % at)
    return struct.unpack_from("<Q", data, at)[0]


def read_item(data, at, depth, out):
    length = u64(data, at)
    version, magic, w3, w4 = struct.unpack_from("<IIII", data, at + 8)
    if magic != MAGIC:
        raise Damaged("magic %08x at %d" % (magic, at))
    guid = uuid.UUID(bytes_le=bytes(data[at + 24:at + 40]))
    end = at + length
    if end > len(data):
        raise Damaged("record past the end at %d" % at)
    frames = []
    pos = at + 40
    outer_end = None
    while True:
        flen = u64(data, pos)
        domain, kind, fver = struct.unpack_from("<III", data, pos + 8)
        if outer_end is None:
            outer_end = pos + flen
        elif pos + flen > prev_end:
            raise Damaged("frame of kind %d overruns its outer frame" % kind)
        frames.append((kind, flen, fver, domain))
        prev_end = pos + flen
        pos += 20
        if domain == DOMAIN and kind == 1:
            if flen < 24:
                raise Damaged("base frame too short")
            content = u32(data, pos)
            break
    if outer_end > end:
        raise Damaged("frame chain overruns its record")
    pos = outer_end
    list_version = u32(data, pos)
    count = u32(data, pos + 4)
    pos += 8
    print("%sitem id=%s record=%d frames=%s content=%d listversion=%d children=%d" % (
        "  " * depth, guid, length,
        ",".join("%d:%d:%d" % (k, l, v) if d == DOMAIN else "%d@%08x:%d:%d" % (k, d, l, v)
                 for k, l, v, d in frames),
        content, list_version, count), file=out)
    for _ in range(count):
        key, domain, kind = struct.unpack_from("<III", data, pos)
        pos += 12
        print("%schild key=%d domain=%08x kind=%d" % ("  " * (depth + 1), key, domain, kind), file=out)
        pos = read_item(data, pos, depth + 2, out)
    if pos != end:
        raise Damaged("record length %d but %d bytes used at %d" % (length, pos - at, at))
    return pos


def fields(data, at, layout):
    for token in layout.split():
        if token in ("u8", "u16", "u32", "u64", "f32"):
            fmt = {"u8": "<B", "u16": "<H", "u32": "<I", "u64": "<Q", "f32": "<f"}[token]
            value = struct.unpack_from(fmt, data, at)[0]
            at += struct.calcsize(fmt)
            print(repr(value) if token == "f32" else value)
        elif token == "text16":
            n = u32(data, at)
            raw = bytes(data[at + 4:at + 4 + 2 * n])
            print(repr(codecs.decode(raw, "utf-16-le")))
            at += 4 + 2 * n
        elif token == "text8":
            n = u32(data, at)
            print(repr(bytes(data[at + 4:at + 4 + n]).decode("utf-8")))
            at += 4 + n
        elif token == "guid":
            print(uuid.UUID(bytes_le=bytes(data[at:at + 16])))
            at += 16
        else:
            raise SystemExit("unknown field " + token)
    print("end=%d" % at)


def main():
    args = sys.argv[1:]
    if args and args[0] == "tempo":
        for value in args[1:-1]:
            print(format(struct.unpack("<I", struct.pack("<f", float(value)))[0], "X"))
        return
    data = open(args[-1], "rb").read()
    if args[0] == "tree":
        try:
            end = read_item(data, 0, 0, sys.stdout)
        except (Damaged, struct.error) as e:
            print("damaged: %s" % e)
            sys.exit(1)
        if end != len(data):
            print("trailing bytes: %d" % (len(data) - end))
            sys.exit(1)
    elif args[0] == "fields":
        fields(data, int(args[1]), args[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()

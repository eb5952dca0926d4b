#!/usr/bin/python3
"""Independent reader of chunk-block files, written from the byte format with struct only.

Usage: chunk_block_reader.py [--big] FILE LAYOUT

LAYOUT names what the file holds, in order, as space-separated tokens:
  {        a block (header with magic, or the 8-byte legacy header)   }  its end
  u8 u16 i16 u32 i32 f32   counted fields
  s8       counted text: u32 byte count, UTF-8 bytes
  s16      counted text: u32 unit count, UTF-16 units
  raw:N    N uncounted bytes
Nested blocks and raw bytes are not counted. The reader prints one line per block and field
and checks that each block's stored count and end match what it holds and that the file
ends after the last item; a mismatch is reported on stderr with exit status 2.
"""
import json
import struct
import sys

MAGICS = (0xD6546362, 0x56546362, 0xDEADBEEF)


class Reader:
    def __init__(self, data, order):
        self.data = data
        self.order = order
        self.pos = 0

    def take(self, fmt):
        fmt = self.order + fmt
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            fail("read past the end of the file at %d" % self.pos)
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values[0] if len(values) == 1 else values

    def raw(self, count):
        if self.pos + count > len(self.data):
            fail("raw bytes past the end of the file at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(2)


FIELDS = {"u8": "B", "u16": "H", "i16": "h", "u32": "I", "i32": "i", "f32": "f"}


def read_block(reader, tokens, index):
    """Reads the block whose '{' is tokens[index]; returns the index after its '}'."""
    at = reader.pos
    first = reader.take("I")
    if first in MAGICS:
        fmt_word, version, count, end = reader.take("Iiii")
        print("block at=%d magic=%08x format=%d version=%d count=%d end=%d payload=%d"
              % (at, first, fmt_word, version, count, end, reader.pos))
    else:
        count = struct.unpack(reader.order + "i", struct.pack(reader.order + "I", first))[0]
        end = reader.take("i")
        print("legacy at=%d count=%d end=%d payload=%d" % (at, count, end, reader.pos))
    counted = 0
    index += 1
    while True:
        if index >= len(tokens):
            fail("layout: block at %d not closed" % at)
        token = tokens[index]
        if token == "}":
            break
        if token == "{":
            index = read_block(reader, tokens, index)
            continue
        if token in FIELDS:
            value = reader.take(FIELDS[token])
            print("%s %r" % (token, value))
            counted += 1
        elif token == "s8":
            length = reader.take("I")
            print("s8 " + json.dumps(reader.raw(length).decode("utf-8"), ensure_ascii=False))
            counted += 1
        elif token == "s16":
            units = reader.take("I")
            codec = "utf-16-be" if reader.order == ">" else "utf-16-le"
            print("s16 " + json.dumps(reader.raw(2 * units).decode(codec), ensure_ascii=False))
            counted += 1
        elif token.startswith("raw:"):
            print("raw " + reader.raw(int(token[4:])).hex())
        else:
            fail("layout: unknown token " + token)
        index += 1
    if counted != count:
        fail("block at %d: stored count %d, holds %d fields" % (at, count, counted))
    if end != reader.pos:
        fail("block at %d: stored end %d, content ends at %d" % (at, end, reader.pos))
    print("}")
    return index + 1


def main(argv):
    order = "<"
    if argv and argv[0] == "--big":
        order = ">"
        argv = argv[1:]
    if len(argv) != 2:
        fail(__doc__)
    with open(argv[0], "rb") as f:
        reader = Reader(f.read(), order)
    tokens = argv[1].split()
    index = 0
    while index < len(tokens):
        if tokens[index] != "{":
            fail("layout: expected a block at token %d" % index)
        index = read_block(reader, tokens, index)
    if reader.pos != len(reader.data):
        fail("%d bytes after the last block" % (len(reader.data) - reader.pos))
    print("eof")


if __name__ == "__main__":
    main(sys.argv[1:])

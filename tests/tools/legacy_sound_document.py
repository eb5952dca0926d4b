#!/usr/bin/python3
"""Independent reader and writer of legacy sound documents, written from the byte layout of
compressed documents and of the single-sound chunk sequence with zlib and struct only.

Usage:
  legacy_sound_document.py dump FILE [INFO_OUT]
      Reads a document and prints one line per item:
        document <version> <name>
        header <version> <creator> <kind> <reserved>        (the "ssnd" payload, hex words)
        chunk <id> <method> <stored size> <size>            (one line per chunk, in order)
        prst binary <hex bytes>                             (a binary rack record)
        closing <version> <creator> <kind> <reserved>       (the "SSND" payload)
        guis <hex bytes> / ctpg <hex bytes>
      and, when INFO_OUT is given, writes the "info" payload there. Every chunk's stored size,
      zlib stream and uncompressed size are checked; a mismatch is reported on stderr with exit
      status 2.
  legacy_sound_document.py make CASE OUT
      Writes a document for one of the CASES below.
"""
import struct
import sys
import zlib

DOCUMENT_MAGIC = b"#OV#CS#Document#"
SOUND_NAME = b"#OV#SoundShell#Sound#"
CURRENT_VERSION = 325
CREATOR = 0x2D4F562D  # "-OV-"
KIND = 0x4F762454     # "Ov$T"


def code(text):
    """A four-character code as the u32 its letters spell from the high byte down."""
    return struct.unpack(">I", text.encode("latin-1"))[0]


def letters(value):
    return struct.pack(">I", value).decode("latin-1")


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(2)


# ---- reading ----

class Document:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.order = "<"
        self.version = None
        self.name = None
        self.chunks = []  # (id, method, stored, payload)

    def take(self, count):
        if self.pos + count > len(self.data):
            fail("cut at byte %d (need %d more)" % (self.pos, count))
        piece = self.data[self.pos:self.pos + count]
        self.pos += count
        return piece

    def u32(self):
        return struct.unpack(self.order + "I", self.take(4))[0]

    def read(self):
        while self.pos < len(self.data):
            tag = self.take(4)
            if tag in (b"-vo-", b"-ov-"):
                self.order = "<" if tag == b"-vo-" else ">"
                if self.u32() != 2:
                    fail("document header format is not 2")
                magic = self.take(16)
                if magic != DOCUMENT_MAGIC:
                    fail("document magic %r" % magic)
                self.name = self.take(32).rstrip(b"\0")
                self.version = self.u32()
                continue
            if tag not in (b"atad", b"data"):
                fail("unknown tag %r at byte %d" % (tag, self.pos - 4))
            self.order = "<" if tag == b"atad" else ">"
            if self.u32() != 2:
                fail("chunk format is not 2")
            chunk_id, method, stored, size = (self.u32() for _ in range(4))
            packed = self.take(stored)
            if method == code("zlib"):
                try:
                    payload = zlib.decompress(packed) if stored else b""
                except zlib.error as error:
                    fail("chunk %s: %s" % (letters(chunk_id), error))
            elif method == code("none"):
                payload = packed
            else:
                fail("unknown method %08x" % method)
            if len(payload) != size:
                fail("chunk %s holds %d bytes, header says %d" % (letters(chunk_id), len(payload), size))
            self.chunks.append((letters(chunk_id), letters(method), stored, payload))
        if self.version is None:
            fail("no document header")
        return self


def header_words(payload, order):
    version = struct.unpack_from(order + "I", payload, 0)[0]
    count = 4 if version >= 2 else 3
    words = list(struct.unpack_from(order + "%dI" % count, payload, 0))
    if count == 3:
        words.append(0)
    return " ".join("%x" % word for word in words)


def dump(path, info_out=None):
    with open(path, "rb") as f:
        document = Document(f.read()).read()
    print("document %d %s" % (document.version, document.name.decode("latin-1")))
    for chunk_id, method, stored, payload in document.chunks:
        if chunk_id == "ssnd":
            print("header " + header_words(payload, document.order))
        print("chunk %s %s %d %d" % (chunk_id, method, stored, len(payload)))
        if chunk_id == "SSND":
            print("closing " + header_words(payload, document.order))
        if chunk_id in ("guis", "ctpg"):
            print("%s %s" % (chunk_id, payload.hex()))
        if chunk_id == "info" and info_out:
            with open(info_out, "wb") as f:
                f.write(payload)
        if chunk_id == "prst" and payload.startswith(b"VTwithVN"):
            print("prst binary %s" % payload.hex())
        elif chunk_id == "prst":
            magic, version, count = struct.unpack_from(document.order + "3I", payload, 0)
            if magic != 0x584D4C20 or version > 1 or count != len(payload) - 12:
                fail("prst is not an XML stream")


# ---- writing ----

INFO_XML = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
            b'<soundinfo version="400"><properties><name>Python Sound</name>'
            b'<author>Writer</author></properties>'
            b'<components><component>Vintage Amp Pack</component></components>'
            b'<attributes><attribute><value>RP://Amps</value><user-set>Mine</user-set></attribute>'
            b'</attributes></soundinfo>\n')
PRESET_XML = (b'<rack><unit id="1"/><preset-ordering-collection>'
              b'<preset-ordering tag-path="RP://Amps" order-number="4294967295"/>'
              b'<preset-ordering tag-path="RP://Amps" order-number="7"/>'
              b'</preset-ordering-collection></rack>')


def document_header(order="<", version=CURRENT_VERSION, name=SOUND_NAME, magic=DOCUMENT_MAGIC):
    tag = b"-vo-" if order == "<" else b"-ov-"
    return tag + struct.pack(order + "I", 2) + magic + name.ljust(32, b"\0")[:32] + struct.pack(order + "I", version)


def chunk(chunk_id, payload, order="<", method="zlib"):
    packed = zlib.compress(payload, 9) if method == "zlib" and payload else payload
    if method == "zlib" and not payload:
        packed = b""
    tag = b"atad" if order == "<" else b"data"
    return tag + struct.pack(order + "5I", 2, code(chunk_id), code(method), len(packed), len(payload)) + packed


def sound_header(order="<", version=2):
    words = [version, CREATOR, KIND] + ([0x12345678] if version >= 2 else [])
    return struct.pack(order + "%dI" % len(words), *words)


def preset_stream(order="<", text=PRESET_XML):
    return struct.pack(order + "3I", 0x584D4C20, 1, len(text)) + text


def standard(order="<", header_version=2, ctpg=True, guis=b"\x01\x02\x03", closing=True,
             version=CURRENT_VERSION, name=SOUND_NAME, magic=DOCUMENT_MAGIC, extra=None):
    parts = [document_header(order, version, name, magic),
             chunk("ssnd", sound_header(order, header_version), order),
             chunk("info", INFO_XML, order),
             chunk("prst", preset_stream(order), order)]
    if extra:
        parts.append(chunk(extra, b"unknown payload", order))
    if ctpg:
        parts.append(chunk("ctpg", b"\xca\xfe\xba\xbe" * 3, order, "none"))
    parts.append(chunk("guis", guis, order))
    if closing:
        parts.append(chunk("SSND", sound_header(order, 2), order))
    return b"".join(parts)


def damaged_zlib():
    data = bytearray(standard())
    # The "info" chunk's zlib stream starts after the document header, the "ssnd" chunk and
    # the "info" chunk header; damage a byte in its middle.
    start = 60 + 24 + len(zlib.compress(sound_header(), 9)) + 24
    data[start + 20] ^= 0x40
    return bytes(data)


def forged_size(stored_delta=0, size=None):
    """The standard document with the "prst" chunk header's sizes forged."""
    data = bytearray(standard())
    at = data.index(b"atad" + struct.pack("<2I", 2, code("prst")))
    stored, real_size = struct.unpack_from("<2I", data, at + 16)
    struct.pack_into("<2I", data, at + 16, stored + stored_delta, real_size if size is None else size)
    return bytes(data)


def cut_inside_chunk():
    data = standard(closing=False)
    return data[:len(data) - 3]


CASES = {
    "standard": lambda: standard(),
    "big-endian": lambda: standard(order=">"),
    "header-v1": lambda: standard(header_version=1),
    "header-v3": lambda: standard(header_version=3),
    "no-ctpg": lambda: standard(ctpg=False),
    "empty-guis": lambda: standard(guis=b""),
    "unknown-chunk": lambda: standard(extra="zzzz"),
    "version-326": lambda: standard(version=326),
    "version-1": lambda: standard(version=1),
    "other-name": lambda: standard(name=b"#OV#SoundShell#Bank#"),
    "other-magic": lambda: standard(magic=b"#OV#XX#Document#"),
    "no-closing": lambda: standard(closing=False),
    "cut-inside-chunk": cut_inside_chunk,
    "first-not-ssnd": lambda: document_header("<") + chunk("info", INFO_XML) + chunk("SSND", sound_header()),
    "second-not-info": lambda: document_header("<") + chunk("ssnd", sound_header()) + chunk("prst", preset_stream())
                        + chunk("info", INFO_XML) + chunk("SSND", sound_header()),
    "damaged-zlib": damaged_zlib,
    "stored-too-large": lambda: forged_size(stored_delta=1 << 30),
    "ratio-too-large": lambda: forged_size(size=0xFFFFFFF0),
    "binary-rack": lambda: (document_header("<") + chunk("ssnd", sound_header()) + chunk("info", INFO_XML)
                            + chunk("prst", b"VTwithVN\x00\x01\x02\x03") + chunk("guis", b"")
                            + chunk("SSND", sound_header())),
}


def main(argv):
    if len(argv) >= 3 and argv[1] == "dump":
        dump(argv[2], argv[3] if len(argv) > 3 else None)
        return 0
    if len(argv) == 4 and argv[1] == "make" and argv[2] in CASES:
        with open(argv[3], "wb") as f:
            f.write(CASES[argv[2]]())
        return 0
    sys.stderr.write(__doc__)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

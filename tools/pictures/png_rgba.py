#!/usr/bin/env python3
"""Rewrites 8-bit RGB PNG files as 8-bit RGBA (alpha 255), in place.

    python3 png_rgba.py FILE.png...

rsvg-convert stores a picture without any transparent pixel as plain RGB; the
game's pictures are all kept as RGBA so that every file has the same layout.
Files that already are 8-bit RGBA are left alone.  Standard library only.
"""

import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    pos = len(SIGNATURE)
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, payload):
    crc = zlib.crc32(kind + payload) & 0xFFFFFFFF
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], upleft)) & 0xFF
        elif ftype != 0:
            raise ValueError("unknown PNG filter %d" % ftype)
        rows.append(line)
        prev = line
    return rows


def filter_rows(rows, bpp):
    """Per row, the cheaper of 'none', 'sub' and 'up' (sum of absolute values)."""
    out = bytearray()
    prev = bytearray(len(rows[0]))
    for line in rows:
        n = len(line)
        sub = bytes((line[i] - (line[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n))
        up = bytes((line[i] - prev[i]) & 0xFF for i in range(n))
        cost = lambda b: sum(v if v < 128 else 256 - v for v in b)
        best = min(((cost(line), 0, line), (cost(sub), 1, sub), (cost(up), 2, up)),
                   key=lambda t: (t[0], t[1]))
        out.append(best[1])
        out += best[2]
        prev = line
    return bytes(out)


def to_rgba(path):
    with open(path, "rb") as fh:
        data = fh.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(path + ": not a PNG file")
    header = None
    idat = bytearray()
    others = []
    for kind, payload in chunks(data):
        if kind == b"IHDR":
            header = payload
        elif kind == b"IDAT":
            idat += payload
        elif kind not in (b"IEND",):
            others.append((kind, payload))
    width, height, depth, ctype, comp, filt, interlace = struct.unpack(">IIBBBBB", header)
    if depth == 8 and ctype == 6:
        return False
    if depth != 8 or ctype != 2 or interlace != 0:
        raise ValueError(path + ": only 8-bit, non-interlaced RGB can be converted")
    rows = unfilter(zlib.decompress(bytes(idat)), width, height, 3)
    rgba = []
    for line in rows:
        out = bytearray(width * 4)
        out[0::4] = line[0::3]
        out[1::4] = line[1::3]
        out[2::4] = line[2::3]
        out[3::4] = b"\xff" * width
        rgba.append(out)
    new_header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = bytearray(SIGNATURE)
    png += chunk(b"IHDR", new_header)
    for kind, payload in others:
        if kind not in (b"tRNS", b"PLTE"):
            png += chunk(kind, payload)
    png += chunk(b"IDAT", zlib.compress(filter_rows(rgba, 4), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as fh:
        fh.write(png)
    return True


def main():
    for path in sys.argv[1:]:
        to_rgba(path)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Answers questions about the pixels of a PNG screenshot (as weston's screenshooter writes it),
with nothing but the standard library.

Usage: png_probe.py FILE size
         prints "WIDTH HEIGHT"
       png_probe.py FILE count RRGGBB[,RRGGBB...] [X Y W H]
         prints how many pixels of the area (default: the whole picture) have one of the colours
       png_probe.py FILE bbox RRGGBB[,RRGGBB...] X Y W H
         prints "LEFT TOP RIGHT BOTTOM" (inclusive) of the pixels of those colours in the area,
         or "none"

Only 8-bit RGB and RGBA pictures without interlacing are read: what cairo writes."""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Returns (width, height, rows), each row a bytes object of R, G, B triplets."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA without interlacing")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = previous[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, previous[i], up_left)) & 0xFF
        previous = line
        if bpp == 4:
            del line[3::4]
        rows.append(bytes(line))
    return width, height, rows


def pixels(rows, area, colours):
    """Yields (x, y) of the pixels of the area whose colour is one of the given."""
    x0, y0, w, h = area
    for y in range(y0, y0 + h):
        row = rows[y]
        for x in range(x0, x0 + w):
            if row[3 * x:3 * x + 3] in colours:
                yield x, y


def main(argv):
    width, height, rows = read_png(argv[1])
    question = argv[2]
    if question == "size":
        print(width, height)
        return 0
    colours = {bytes.fromhex(c) for c in argv[3].split(",")}
    area = tuple(int(v) for v in argv[4:8]) if len(argv) >= 8 else (0, 0, width, height)
    if question == "count":
        print(sum(1 for _ in pixels(rows, area, colours)))
    elif question == "bbox":
        found = list(pixels(rows, area, colours))
        if not found:
            print("none")
        else:
            xs, ys = [p[0] for p in found], [p[1] for p in found]
            print(min(xs), min(ys), max(xs), max(ys))
    else:
        raise SystemExit("unknown question " + question)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Turns an X window dump (as `xwd` writes it) into a PNG file, with nothing but the standard
library, so that neither the TV PC nor the test machine needs an image package for it.

Usage: xwd2png.py INPUT.xwd OUTPUT.png [--half] [--expect-colour RRGGBB]...
--half shrinks the picture to half its width and height (each pixel the mean of four), which
keeps the pictures committed beside the README small.
--expect-colour writes nothing and exits with status 3 unless the dump holds a pixel of that
colour: a window that is mapped but not yet painted is told apart from one that is.

Only true-colour dumps with 8 bits per colour (24 or 32 bits a pixel, either byte order) are
read; that is what every X server of today writes for a 24-bit screen."""
import os
import struct
import sys
import zlib


def read_xwd(data):
    """Returns (width, height, rows), rows being one bytes object of R, G, B triplets a row."""
    if len(data) < 100:
        raise ValueError("not an X window dump: too short")
    header = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks = header[14:17]
    colour_entries = header[19]
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a version 7 ZPixmap X window dump")
    if bits_per_pixel not in (24, 32) or depth < 24:
        raise ValueError(f"{bits_per_pixel} bits a pixel at depth {depth}: only true colour is read")
    pixel_bytes = bits_per_pixel // 8
    # Where in a pixel's bytes each colour lies: its mask names the bits, the byte order the bytes.
    offsets = []
    for mask in masks:
        shift = {0xFF: 0, 0xFF00: 8, 0xFF0000: 16, 0xFF000000: 24}.get(mask)
        if shift is None:
            raise ValueError(f"colour mask {mask:#x} is not one whole byte")
        index = shift // 8
        offsets.append(index if byte_order == 0 else pixel_bytes - 1 - index)
    start = header_size + colour_entries * 12
    if len(data) < start + bytes_per_line * height:
        raise ValueError("the dump ends before its last row")
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * pixel_bytes]
        rgb = bytearray(width * 3)
        for channel, offset in enumerate(offsets):
            rgb[channel::3] = row[offset::pixel_bytes]
        rows.append(bytes(rgb))
    return width, height, rows


def halve(width, height, rows):
    """Each new pixel is the mean of a 2 x 2 square, so text stays readable at half size."""
    new_width, new_height = width // 2, height // 2
    out = []
    for y in range(new_height):
        top, bottom = rows[2 * y], rows[2 * y + 1]
        line = bytearray(new_width * 3)
        for x in range(new_width * 3):
            column = (x // 3) * 6 + x % 3
            line[x] = (top[column] + top[column + 3] + bottom[column] + bottom[column + 3] + 2) // 4
        out.append(bytes(line))
    return new_width, new_height, out


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def has_colour(rows, colour):
    """Whether some pixel has the colour; a match must start at a pixel's first byte."""
    for row in rows:
        at = row.find(colour)
        while at >= 0:
            if at % 3 == 0:
                return True
            at = row.find(colour, at + 1)
    return False


def main(argv):
    args = argv[1:]
    half = False
    expected = []
    paths = []
    while args:
        arg = args.pop(0)
        if arg == "--half":
            half = True
        elif arg == "--expect-colour" and args:
            expected.append(bytes.fromhex(args.pop(0)))
        else:
            paths.append(arg)
    if len(paths) != 2 or any(len(colour) != 3 for colour in expected):
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    with open(paths[0], "rb") as source:
        width, height, rows = read_xwd(source.read())
    for colour in expected:
        if not has_colour(rows, colour):
            print(f"xwd2png: no pixel of colour {colour.hex()}", file=sys.stderr)
            return 3
    if half:
        width, height, rows = halve(width, height, rows)
    with open(paths[1] + ".new", "wb") as target:
        target.write(png_bytes(width, height, rows))
    os.replace(paths[1] + ".new", paths[1])
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as error:
        print(f"xwd2png: {error}", file=sys.stderr)
        sys.exit(1)

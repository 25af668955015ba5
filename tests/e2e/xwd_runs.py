#!/usr/bin/env python3
"""Counts the runs of given colours down one column of an X window dump (as `xwd` writes it):
rows of a list that alternate two colours count one each. Reads only the pixels of that column,
so it is quick enough to be asked again and again while waiting for the screen to change.

Usage: xwd_runs.py FILE RRGGBB[,RRGGBB...] X Y H
Prints the number of runs in the column X from Y down over H pixels. Only 24- and 32-bit
true-colour dumps are read, either byte order."""
import struct
import sys


def main(path, colours, x, y0, height):
    wanted = {bytes.fromhex(c) for c in colours.split(",")}
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, rows = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    start = header_size + header[19] * 12
    step = bits_per_pixel // 8
    if bits_per_pixel not in (24, 32) or not 0 <= x < width:
        sys.exit("unsupported dump or column outside it")
    runs, last = 0, None
    for y in range(y0, min(rows, y0 + height)):
        offset = start + y * bytes_per_line + x * step
        if byte_order == 0:  # blue, green, red (and the unused byte) from the lowest address
            colour = bytes(reversed(data[offset:offset + 3]))
        else:  # (the unused byte,) red, green, blue
            colour = data[offset + step - 3:offset + step]
        if colour in wanted and colour != last:
            runs += 1
        last = colour
    print(runs)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))

#!/usr/bin/env python3
"""Prints a line each time a file of a folder is closed after being read (not written), by
inotify, with nothing but the standard library: an end-to-end run learns when the program has
read the ride feed, instead of guessing from its timers.

Usage: file_reads.py FOLDER NAME
Runs until it is ended; each line says "read" and the time in milliseconds since the epoch, and
is flushed at once. A watch on the folder, not
on the file, so that a feed replaced by a rename is still followed."""
import ctypes
import os
import struct
import sys
import time

IN_CLOSE_NOWRITE = 0x00000010


def main(folder, name):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init()
    if fd < 0:
        sys.exit("inotify_init failed: " + os.strerror(ctypes.get_errno()))
    if libc.inotify_add_watch(fd, folder.encode(), IN_CLOSE_NOWRITE) < 0:
        sys.exit("inotify_add_watch failed: " + os.strerror(ctypes.get_errno()))
    print("watching", flush=True)
    while True:
        data = os.read(fd, 65536)
        pos = 0
        while pos < len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, pos)
            event_name = data[pos + 16:pos + 16 + length].rstrip(b"\0").decode(errors="replace")
            pos += 16 + length
            if mask & IN_CLOSE_NOWRITE and event_name == name:
                print("read", int(time.time() * 1000), flush=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

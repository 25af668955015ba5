#!/usr/bin/env python3
"""Asks the X server in $DISPLAY what the end-to-end runs cannot see in a screenshot.

  x11_probe.py saver    the screen saver's state ("on", "off", "disabled"), by the X11
                        screen-saver extension
  x11_probe.py watch N  polls the saver's state every 0.1 s for N seconds; ends with status 1 at
                        the first poll that finds it not "off", else prints the number of polls
  x11_probe.py cursor   "blank" when the pointer's current cursor image has no visible pixel,
                        otherwise "shown", by the XFIXES extension
  x11_probe.py compositor
                        "yes" when a compositing manager holds the screen's _NET_WM_CM_S0
                        selection, otherwise "no"
"""
import ctypes
import sys
import time


class XScreenSaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("eventMask", ctypes.c_ulong)]


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def open_display():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    return xlib, display


def saver_state(xlib, display):
    xss = ctypes.CDLL("libXss.so.1")
    xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(XScreenSaverInfo)
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                          ctypes.POINTER(XScreenSaverInfo)]
    info = xss.XScreenSaverAllocInfo()
    if not xss.XScreenSaverQueryInfo(display, xlib.XDefaultRootWindow(display), info):
        sys.exit("no screen-saver extension")
    return {0: "off", 1: "on", 2: "cycle", 3: "disabled"}.get(info.contents.state, "?")


def saver():
    print(saver_state(*open_display()))


def watch():
    xlib, display = open_display()
    end = time.monotonic() + float(sys.argv[2])
    polls = 0
    while time.monotonic() < end:
        state = saver_state(xlib, display)
        if state != "off":
            print(f"{state} after {polls} polls")
            sys.exit(1)
        polls += 1
        time.sleep(0.1)
    print(polls)


def cursor():
    _, display = open_display()
    xfixes = ctypes.CDLL("libXfixes.so.3")
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    image = xfixes.XFixesGetCursorImage(display)
    if not image:
        sys.exit("no XFIXES extension")
    size = image.contents.width * image.contents.height
    visible = any((image.contents.pixels[i] >> 24) & 0xFF for i in range(size))
    print("shown" if visible else "blank")


def compositor():
    xlib, display = open_display()
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    selection = xlib.XInternAtom(display, b"_NET_WM_CM_S0", 0)
    print("yes" if xlib.XGetSelectionOwner(display, selection) else "no")


{"saver": saver, "watch": watch, "cursor": cursor, "compositor": compositor}[sys.argv[1]]()

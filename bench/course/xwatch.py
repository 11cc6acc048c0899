#!/usr/bin/env python3
"""Looks at an X display ($DISPLAY) for the window benchmark, through libX11 (ctypes):

  xwatch.py grab OUT.png             the whole screen as a PNG
  xwatch.py first-frame CMD [ARG..]  starts CMD and prints the seconds until anything but
                                     black shows at the centre of the screen (the X server
                                     runs with a black root), then ends CMD; gives up after 30 s
"""
import ctypes
import ctypes.util
import signal
import struct
import subprocess
import sys
import time
import zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("xwatch: cannot open the display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def pixels(self, left, top, width, height):
        """Rows of BGRX bytes."""
        pointer = self.x.XGetImage(self.display, self.root, left, top, width, height, 0xFFFFFFFF, 2)
        image = pointer.contents
        raw = ctypes.string_at(image.data, image.bytes_per_line * height)
        rows = [raw[y * image.bytes_per_line:y * image.bytes_per_line + width * 4] for y in range(height)]
        self.x.XDestroyImage(pointer)
        return rows


def grab(path, width=1280, height=720):
    rows = Screen().pixels(0, 0, width, height)
    packed = []
    for line in rows:
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        packed.append(b"\x00" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(b"".join(packed), 6)) + chunk(b"IEND", b""))


def first_frame(command):
    screen = Screen()
    begin = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    while time.monotonic() - begin < 30.0 and process.poll() is None:
        if any(any(b != 0 for b in row) for row in screen.pixels(600, 320, 80, 80)):
            shown = time.monotonic() - begin
            break
        time.sleep(0.002)
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if shown is None:
        sys.exit("xwatch: nothing was shown within 30 s")
    print(f"{shown:.3f}")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "grab":
        grab(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "first-frame":
        first_frame(sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

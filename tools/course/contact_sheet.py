"""The course's contact sheet: every hole's intro card beside its aiming view from the tee.

    python3 tools/course/contact_sheet.py --putt build/release/apps/putt/putt --out docs/course.png

Plays each hole offscreen twice (the intro card at 0.4 s; Start, then the view once the camera
has flown in behind the ball) and lays the pictures out three holes to a row, a quarter size.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from build_list import hole_count  # noqa: E402

HOLES = hole_count()  # from content/build.json


def read_png(path):
    """8-bit RGB or RGBA PNG (as the game's screenshots are) -> width, height, RGB bytes."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise SystemExit("%s: only 8-bit RGB / RGBA pictures are read" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    rgb = bytearray()
    for line in rows:
        for x in range(width):
            rgb += line[x * step:x * step + 3]
    return width, height, rgb


def shrink(width, height, rgb, factor):
    out_w, out_h = width // factor, height // factor
    out = bytearray(out_w * out_h * 3)
    for y in range(out_h):
        row = (y * factor + factor // 2) * width
        for x in range(out_w):
            i = (row + x * factor + factor // 2) * 3
            out[(y * out_w + x) * 3:(y * out_w + x) * 3 + 3] = rgb[i:i + 3]
    return out_w, out_h, out


def write_png(path, width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The course sheet's views: the intro card at 0.4 s; Start, then the view once the camera has
# flown in behind the ball. Each view: name, input timeline (None: no input), seconds to run,
# when to take the picture.
VIEWS = (
    ("intro", None, 0.5, 0.4),
    ("tee", '0.50 click "Start"\n', 3.2, 3.0),
)


def shoot(putt, folder, holes, views):
    """Plays each hole offscreen once a view and keeps each picture as VIEW_NN.png in folder."""
    for hole in holes:
        for kind, timeline, seconds, at in views:
            extra = []
            if timeline is not None:
                script = os.path.join(folder, "%s.txt" % kind)
                with open(script, "w") as out:
                    out.write(timeline)
                extra = ["--input", script]
            with tempfile.TemporaryDirectory() as data:
                picture = os.path.join(folder, "%s_%02d.png" % (kind, hole))
                subprocess.run([putt, "--offscreen", "--scene", str(hole + 1), "--fixed-dt", "0.0166667",
                                "--seconds", str(seconds), "--data-dir", data,
                                "--screenshot-at", "%s:%s" % (at, picture)] + extra,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("hole %d" % hole, flush=True)


def make_sheet(putt, out, holes, views, cols, gap):
    """Every hole's views side by side at a quarter size, `cols` holes to a row, into `out`."""
    with tempfile.TemporaryDirectory() as folder:
        shoot(putt, folder, holes, views)
        tiles = [[shrink(*read_png(os.path.join(folder, "%s_%02d.png" % (view[0], hole))), 4) for view in views]
                 for hole in holes]
    tile_w, tile_h = tiles[0][0][0], tiles[0][0][1]
    per = len(views)
    rows = (len(tiles) + cols - 1) // cols
    width, height = cols * (per * tile_w + gap) + gap, rows * (tile_h + gap) + gap
    sheet = bytearray(b"\x20" * (width * height * 3))
    for n, pictures in enumerate(tiles):
        ox, oy = gap + (n % cols) * (per * tile_w + gap), gap + (n // cols) * (tile_h + gap)
        for k, (w, h, rgb) in enumerate(pictures):
            for y in range(h):
                at = ((oy + y) * width + ox + k * tile_w) * 3
                sheet[at:at + w * 3] = rgb[y * w * 3:(y + 1) * w * 3]
    write_png(out, width, height, sheet)
    print(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--putt", required=True, help="the game binary")
    parser.add_argument("--out", required=True, help="the PNG to write")
    args = parser.parse_args()
    make_sheet(args.putt, args.out, range(1, HOLES + 1), VIEWS, cols=3, gap=6)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Three views of a hole beside the peer's: the intro, the aim and a roll, ours on the left.

    python3 tools/docs/beside_peer.py --ours DIR --peer DIR --out docs/views_beside_peer.png

Each DIR holds intro.png, aim.png and roll.png (any size: each is scaled to half of 1280x720).
bench/course/views.sh takes both sets of pictures and calls this.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "course"))
from contact_sheet import read_png, write_png  # noqa: E402

VIEWS = ("intro", "aim", "roll")
TILE_W, TILE_H, GAP = 640, 360, 8


def fit(width, height, rgb):
    """Nearest-neighbour scale to the tile's size."""
    out = bytearray(TILE_W * TILE_H * 3)
    for y in range(TILE_H):
        row = (y * height // TILE_H) * width
        for x in range(TILE_W):
            i = (row + x * width // TILE_W) * 3
            out[(y * TILE_W + x) * 3:(y * TILE_W + x) * 3 + 3] = rgb[i:i + 3]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ours", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    width, height = 2 * TILE_W + 3 * GAP, len(VIEWS) * (TILE_H + GAP) + GAP
    sheet = bytearray(b"\x20" * (width * height * 3))
    for row, view in enumerate(VIEWS):
        for column, folder in enumerate((args.ours, args.peer)):
            path = os.path.join(folder, view + ".png")
            if not os.path.exists(path):
                sys.exit("beside_peer: no picture %s" % path)
            tile = fit(*read_png(path))
            ox, oy = GAP + column * (TILE_W + GAP), GAP + row * (TILE_H + GAP)
            for y in range(TILE_H):
                at = ((oy + y) * width + ox) * 3
                sheet[at:at + TILE_W * 3] = tile[y * TILE_W * 3:(y + 1) * TILE_W * 3]
    write_png(args.out, width, height, sheet)
    print(args.out)


if __name__ == "__main__":
    main()

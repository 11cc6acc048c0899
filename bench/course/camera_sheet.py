"""The cameras' contact sheet: every hole's intro, first aim and view from above (Tab), side by
side, three pictures to a hole, two holes to a row.

    python3 bench/course/camera_sheet.py --putt build/release/apps/putt/putt --out docs/cameras.png

Plays each hole offscreen three times: the intro at 0.4 s; Start at 0.5 s, then the aim once the
camera has flown in behind the ball; Start, then Tab once aiming, and the view once it has risen.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "course"))
from contact_sheet import read_png, shrink, write_png  # noqa: E402

HOLES = 23
VIEWS = (
    ("intro", "", 0.6, 0.4),
    ("aim", '0.50 click "Start"\n', 2.8, 2.6),
    ("tab", '0.50 click "Start"\n2.60 key_down Tab\n2.65 key_up Tab\n', 4.0, 3.9),
)


def shoot(putt, folder, holes):
    for hole in holes:
        for kind, timeline, seconds, at in VIEWS:
            script = os.path.join(folder, "%s.txt" % kind)
            with open(script, "w") as out:
                out.write(timeline or "# nothing\n")
            with tempfile.TemporaryDirectory() as data:
                picture = os.path.join(folder, "%s_%02d.png" % (kind, hole))
                subprocess.run([putt, "--offscreen", "--scene", str(hole + 1), "--fixed-dt", "0.0166667",
                                "--seconds", str(seconds), "--data-dir", data, "--input", script,
                                "--screenshot-at", "%s:%s" % (at, picture)],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("hole %d" % hole, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--putt", required=True, help="the game binary")
    parser.add_argument("--out", required=True, help="the PNG to write")
    parser.add_argument("--holes", default="1-%d" % HOLES, help="a range of holes, as 1-23")
    args = parser.parse_args()
    first, last = (int(n) for n in args.holes.split("-"))
    holes = range(first, last + 1)
    with tempfile.TemporaryDirectory() as folder:
        shoot(args.putt, folder, holes)
        tiles = [[shrink(*read_png(os.path.join(folder, "%s_%02d.png" % (kind, hole))), 4)
                  for kind, _, _, _ in VIEWS] for hole in holes]
    tile_w, tile_h = tiles[0][0][0], tiles[0][0][1]
    cols, gap, per = 2, 8, len(VIEWS)
    rows = (len(tiles) + cols - 1) // cols
    width, height = cols * (per * tile_w + gap) + gap, rows * (tile_h + gap) + gap
    sheet = bytearray(b"\x20" * (width * height * 3))
    for n, views in enumerate(tiles):
        ox, oy = gap + (n % cols) * (per * tile_w + gap), gap + (n // cols) * (tile_h + gap)
        for k, (w, h, rgb) in enumerate(views):
            for y in range(h):
                at = ((oy + y) * width + ox + k * tile_w) * 3
                sheet[at:at + w * 3] = rgb[y * w * 3:(y + 1) * w * 3]
    write_png(args.out, width, height, sheet)
    print(args.out)


if __name__ == "__main__":
    main()

"""The cameras' contact sheet: every hole's intro, first aim and view from above (Tab), side by
side, three pictures to a hole, two holes to a row.

    python3 bench/course/camera_sheet.py --putt build/release/apps/putt/putt --out docs/cameras.png

Plays each hole offscreen three times: the intro at 0.4 s; Start at 0.5 s, then the aim once the
camera has flown in behind the ball; Start, then Tab once aiming, and the view once it has risen.
The pictures are taken and laid out by the course's own contact sheet (tools/course).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "course"))
from contact_sheet import HOLES, make_sheet  # noqa: E402

VIEWS = (
    ("intro", None, 0.6, 0.4),
    ("aim", '0.50 click "Start"\n', 2.8, 2.6),
    ("tab", '0.50 click "Start"\n2.60 key_down Tab\n2.65 key_up Tab\n', 4.0, 3.9),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--putt", required=True, help="the game binary")
    parser.add_argument("--out", required=True, help="the PNG to write")
    parser.add_argument("--holes", default="1-%d" % HOLES, help="a range of holes, as 1-23")
    args = parser.parse_args()
    first, last = (int(n) for n in args.holes.split("-"))
    make_sheet(args.putt, args.out, range(first, last + 1), VIEWS, cols=2, gap=8)


if __name__ == "__main__":
    main()

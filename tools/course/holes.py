"""The course: every hole, from the first to the last. Run this file to write the scenes.

    python3 tools/course/holes.py
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from course import Hole  # noqa: E402


def hole_1():
    """A warm-up: a pond eats half of the fairway, a bridge of grass runs past it, an angled
    deflector and a paper-mache block guard the green."""
    h = Hole(1, strokes=6, title="Over the bridge", tee=(0, 0))
    h.fairway(0, 2.0, 3.0, 6.0)
    h.fairway(0.6, 5.75, 1.8, 1.5)
    h.water(-0.9, 5.75, 1.2, 1.5)
    h.fairway(0, 7.25, 3.0, 1.5)
    h.green(0, 10.0, 3.0, 4.0, cup=(0.0, 10.6))
    h.border([(-1.5, -1.0), (1.5, -1.0), (1.5, 12.0), (-1.5, 12.0)])
    h.hill(0.0, 2.2, 1.4, 1.4, 0.16, friction=0.9)
    h.deflector(1.0, 3.9, size=(0.8, 0.3, 0.8), yaw=-60)
    h.block(-1.0, 8.9, (0.6, 0.3, 0.6), layer="PaperMache")
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.5, 2), (3.6, 6), (-3.2, 10), (4.0, 12.5)]:
        h.decoration(x, z, "tree", 1.0)
    h.decoration(2.6, 0.5, "rock", 1.2)
    return h


def hole_2():
    """A dog-leg right around a pond; a short cut over the water is there for the brave."""
    h = Hole(2, strokes=8, title="Mind the pond", tee=(0, 0))
    h.fairway(0, 3.0, 3.0, 8.0)
    h.fairway(3.25, 8.5, 9.5, 3.0)
    h.green(9.5, 8.5, 3.0, 3.0, cup=(9.8, 8.5))
    h.water(3.3, 4.5, 3.6, 4.5)
    h.border([(-1.5, -1.0), (1.5, -1.0), (1.5, 2.25)], closed=False)
    h.border([(1.5, 2.25), (5.1, 2.25), (5.1, 6.75)], closed=False, layer="PaperMache", color="#c27ba0")
    h.border([(5.1, 7.0), (11.0, 7.0), (11.0, 10.0), (-1.5, 10.0), (-1.5, -1.0)], closed=False)
    h.deflector(-0.95, 9.45, size=(0.9, 0.3, 0.9), yaw=45)
    h.out_of_bounds(4, 5, 30, 30)
    for x, z in [(-3.0, 4), (7.0, 4.5), (12.5, 11), (-2.5, 11.5), (8.0, 12)]:
        h.decoration(x, z, "tree", 1.1)
    return h


HOLES = [hole_1, hole_2]

if __name__ == "__main__":
    for make in HOLES:
        print(make().write())

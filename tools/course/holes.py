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
    h = Hole(1, strokes=6, title="Over the bridge", tee=(0, 0), par=2)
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
    h.flowerbed(-2.8, 6.0)
    return h


def hole_2():
    """A dog-leg right around a pond; a short cut over the water is there for the brave."""
    h = Hole(2, strokes=8, title="Mind the pond", tee=(0, 0), par=3)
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


def hole_3():
    """A zig-zag: left, then right, with deflectors at the corners."""
    h = Hole(3, strokes=6, title="Zig-zag", par=2)
    h.fairway(0, 2.5, 3.0, 7.0)            # z -1..6
    h.fairway(-3.0, 4.5, 3.0, 3.0)         # x -4.5..-1.5, z 3..6
    h.fairway(-3.0, 7.75, 3.0, 3.5)        # z 6..9.5
    h.green(-3.0, 11.5, 3.0, 4.0, cup=(-3.0, 12.3))  # z 9.5..13.5
    h.border([(-1.5, -1), (1.5, -1), (1.5, 6.0), (-1.5, 6.0)], closed=False)
    h.border([(-1.5, -1), (-1.5, 3.0), (-4.5, 3.0), (-4.5, 13.5), (-1.5, 13.5), (-1.5, 6.0)], closed=False)
    h.deflector(1.0, 5.5, yaw=-135, size=(0.9, 0.3, 0.9))
    h.deflector(-4.0, 3.5, yaw=45, size=(0.9, 0.3, 0.9))
    h.via((0, 4.5), (-3.0, 4.5))
    h.out_of_bounds(-1.5, 6, 30, 30)
    for x, z in [(3.0, 2), (-6.5, 6), (0.5, 11)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_4():
    """An island green: the cup sits on a green ringed by water, reached over a narrow neck."""
    h = Hole(4, strokes=7, title="Island green", par=2)
    h.fairway(0, 2.5, 3.4, 7.0)           # z -1..6
    h.fairway(0, 6.75, 1.0, 1.5)          # neck z 6..7.5
    h.water(-1.1, 6.75, 1.2, 1.5)
    h.water(1.1, 6.75, 1.2, 1.5)
    h.green(0, 9.5, 3.4, 4.0, cup=(0.4, 9.9))  # z 7.5..11.5
    h.border([(-1.7, -1), (1.7, -1), (1.7, 11.5), (-1.7, 11.5)])
    h.hill(-0.6, 2.0, 1.2, 1.4, 0.15, friction=0.9)
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.5, 3), (3.5, 8), (-3.2, 11)]:
        h.decoration(x, z, "tree", 1.0)
    return h


def hole_5():
    """A raised green up a ramp."""
    h = Hole(5, strokes=6, title="Up the ramp", par=2)
    h.fairway(0, 2.0, 3.0, 6.0)                      # z -1..5
    h.ramp(0, 6.0, 3.0, 2.0, 0.35)                   # z 5..7 rising to 0.35
    h.green(0, 9.0, 3.0, 4.0, cup=(-0.3, 9.6), y=0.35)   # z 7..11 at 0.35
    h.border([(-1.5, -1), (1.5, -1), (1.5, 11), (-1.5, 11)], height=0.75)
    h.block(0.9, 2.5, (0.5, 0.3, 0.5), layer="PaperMache")
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(3.2, 1), (-3.4, 6), (3.0, 10)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_6():
    """Bumpers: a field of paper-mache blocks between the tee and the cup."""
    h = Hole(6, strokes=6, title="Bumpers", par=2)
    h.fairway(0, 3.5, 4.0, 9.0)                 # z -1..8
    h.green(0, 10.0, 4.0, 4.0, cup=(0.0, 10.8))  # z 8..12
    h.border([(-2, -1), (2, -1), (2, 12), (-2, 12)])
    for x, z in [(-1.0, 3.0), (1.0, 3.0), (0.0, 4.8), (-1.2, 6.5), (1.2, 6.5), (0.0, 8.6)]:
        h.block(x, z, (0.45, 0.3, 0.45), layer="PaperMache", color="#e57fd6")
    h.out_of_bounds(0, 5, 30, 30)
    h.decoration(-3.5, 5, "tree", 1.0)
    h.decoration(3.5, 9, "rock", 1.4)
    return h


def hole_7():
    """A dog-leg left over a hill."""
    h = Hole(7, strokes=6, title="Dog-leg left", par=2)
    h.fairway(0, 3.0, 3.0, 8.0)            # z -1..7
    h.fairway(-4.25, 5.5, 5.5, 3.0)        # x -7..-1.5, z 4..7
    h.green(-5.5, 8.5, 3.0, 3.0, cup=(-5.7, 8.9))  # x -7..-4, z 7..10
    h.border([(-1.5, -1), (1.5, -1), (1.5, 7), (-4.0, 7), (-4.0, 10), (-7, 10), (-7, 4), (-1.5, 4), (-1.5, -1)], closed=False)
    h.hill(0, 3.0, 1.6, 1.6, 0.2, friction=1.0)
    h.deflector(1.0, 6.5, yaw=-135, size=(0.9, 0.3, 0.9))
    h.via((0, 5.5), (-5.5, 5.5))
    h.out_of_bounds(-2, 5, 30, 30)
    for x, z in [(3.5, 4), (-3.0, 1.5), (-8.5, 6), (-2.5, 9.5)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_8():
    """Twin ponds: a path winds between two pools."""
    h = Hole(8, strokes=7, title="Twin ponds", par=3)
    h.fairway(0, 1.0, 4.0, 4.0)          # z -1..3
    h.fairway(1.0, 4.0, 2.0, 2.0)        # x 0..2, z 3..5
    h.water(-1.0, 4.0, 2.0, 2.0)         # x -2..0
    h.fairway(0, 6.0, 4.0, 2.0)          # z 5..7
    h.fairway(-1.0, 8.0, 2.0, 2.0)       # x -2..0, z 7..9
    h.water(1.0, 8.0, 2.0, 2.0)          # x 0..2
    h.green(0, 11.0, 4.0, 4.0, cup=(0.6, 11.6))   # z 9..13
    h.border([(-2, -1), (2, -1), (2, 13), (-2, 13)])
    h.via((1.0, 4.0), (0, 6.0), (-1.0, 8.0))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-3.5, 2), (3.5, 6), (-3.5, 10)]:
        h.decoration(x, z, "tree", 1.0)
    return h


def hole_9():
    """The edge walk: a narrow fairway with no walls at its sides."""
    h = Hole(9, strokes=7, title="Edge walk", par=3)
    h.fairway(0, 4.0, 1.6, 10.0)         # z -1..9
    h.green(0, 10.5, 2.6, 3.0, cup=(0.0, 11.0))   # z 9..12
    h.wall(-0.8, -1, 0.8, -1)
    h.border([(-1.3, 9), (-1.3, 12), (1.3, 12), (1.3, 9)], closed=False)
    h.speed_limit(6.0)
    h.out_of_bounds(0, 5, 30, 30, y=-0.6)
    for x, z in [(-2.5, 3), (2.5, 7)]:
        h.decoration(x, z, "rock", 1.3)
    return h


def hole_10():
    """Bank shots: the cup hides behind a wall; deflectors send the ball round."""
    h = Hole(10, strokes=7, title="Bank shot", par=3)
    h.fairway(0, 4.0, 5.0, 10.0)          # z -1..9
    h.green(0, 11.0, 5.0, 4.0, cup=(0.0, 11.6))    # z 9..13
    h.border([(-2.5, -1), (2.5, -1), (2.5, 13), (-2.5, 13)])
    h.wall(-1.2, 8.0, 1.2, 8.0, layer="PaperMache", color="#c27ba0")
    h.deflector(2.0, 7.0, yaw=-45, size=(0.9, 0.3, 0.9))
    h.deflector(-2.0, 7.0, yaw=45, size=(0.9, 0.3, 0.9))
    h.via((1.8, 6.0), (1.8, 9.5))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-4, 2), (4, 6), (-4, 11)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_11():
    """Hill country: three hills with their own grip across the fairway."""
    h = Hole(11, strokes=7, title="Hill country", par=3)
    h.fairway(0, 5.0, 3.5, 12.0)          # z -1..11
    h.green(0, 13.0, 3.5, 4.0, cup=(-0.4, 13.6))   # z 11..15
    h.border([(-1.75, -1), (1.75, -1), (1.75, 15), (-1.75, 15)])
    h.hill(0, 2.5, 3.3, 1.4, 0.14, friction=0.8)
    h.hill(-0.8, 6.0, 1.6, 1.4, 0.2, friction=1.0)
    h.hill(0.8, 9.0, 1.6, 1.4, 0.2, friction=1.0)
    h.out_of_bounds(0, 6, 30, 40)
    for x, z in [(-3.5, 4), (3.5, 8), (-3.5, 12), (3.6, 14)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_12():
    """The plateau: up a ramp, across a raised fairway, and down to the green."""
    h = Hole(12, strokes=7, title="The plateau", par=3)
    h.fairway(0, 1.5, 3.0, 5.0)                 # z -1..4
    h.ramp(0, 5.0, 3.0, 2.0, 0.35)              # z 4..6
    h.fairway(0, 7.0, 3.0, 2.0, y=0.35)         # z 6..8 raised
    h.ramp(0, 9.0, 3.0, 2.0, 0.35, yaw=180)     # z 8..10 down
    h.green(0, 12.0, 3.0, 4.0, cup=(0.3, 12.6))  # z 10..14
    h.border([(-1.5, -1), (1.5, -1), (1.5, 14), (-1.5, 14)], height=0.75)
    h.out_of_bounds(0, 6, 30, 40)
    for x, z in [(-3.2, 2), (3.2, 7), (-3.2, 12)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_13():
    """The funnel: angled walls narrow the way to the cup."""
    h = Hole(13, strokes=6, title="The funnel", par=3)
    h.fairway(0, 3.5, 5.0, 9.0)              # z -1..8
    h.green(0, 10.0, 5.0, 4.0, cup=(0.0, 10.6))   # z 8..12
    h.border([(-2.5, -1), (2.5, -1), (2.5, 12), (-2.5, 12)])
    h.wall(-2.5, 5.0, -0.7, 8.4, layer="PaperMache", color="#c27ba0")
    h.wall(2.5, 5.0, 0.7, 8.4, layer="PaperMache", color="#c27ba0")
    h.deflector(0.0, 3.0, yaw=180, size=(0.7, 0.3, 0.7))
    h.windmill(0.0, 6.0, length=2.2, speed=50)
    h.out_of_bounds(0, 5, 30, 30)
    h.flowerbed(-4.2, 6.5)
    for x, z in [(-4, 3), (4, 9)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_14():
    """Split path: a wall divides the hole; the short way passes water."""
    h = Hole(14, strokes=7, title="Split path", par=3)
    h.fairway(0, 4.0, 5.0, 10.0)              # z -1..9
    h.green(0, 11.0, 5.0, 4.0, cup=(0.0, 11.7))    # z 9..13
    h.border([(-2.5, -1), (2.5, -1), (2.5, 13), (-2.5, 13)])
    h.wall(0, 1.5, 0, 8.5)
    h.block(-1.2, 5.0, (0.5, 0.3, 0.5), layer="PaperMache")
    h.via((1.3, 4.0), (1.3, 9.2))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-4, 4), (4, 10), (-4, 12)]:
        h.decoration(x, z, "tree", 1.0)
    return h


def hole_15():
    """The long drive: a long fairway with a pond to one side and deflectors to the other."""
    h = Hole(15, strokes=8, title="The long drive", par=3)
    h.fairway(0.5, 6.0, 3.0, 14.0)        # x -1..2, z -1..13
    h.water(-1.75, 7.0, 1.5, 4.0)         # x -2.5..-1, z 5..9
    h.fairway(-1.75, 2.0, 1.5, 6.0)       # x -2.5..-1, z -1..5
    h.fairway(-1.75, 11.0, 1.5, 4.0)      # x -2.5..-1, z 9..13
    h.green(-0.25, 15.0, 4.5, 4.0, cup=(-0.5, 15.6))   # z 13..17
    h.border([(-2.5, -1), (2.0, -1), (2.0, 17), (-2.5, 17)])
    h.deflector(1.5, 4.0, yaw=-90, size=(0.8, 0.3, 0.8))
    h.deflector(1.5, 10.0, yaw=-90, size=(0.8, 0.3, 0.8))
    h.hill(0.4, 7.0, 1.6, 1.5, 0.18)
    h.out_of_bounds(0, 8, 30, 40)
    for x, z in [(-4, 2), (3.5, 7), (-4, 12), (3.5, 15)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_16():
    """The ring road: round a block in the middle."""
    h = Hole(16, strokes=8, title="Ring road", par=3)
    h.fairway(0, 0.5, 6.0, 3.0)           # z -1..2
    h.fairway(-2.25, 4.5, 1.5, 5.0)       # x -3..-1.5, z 2..7
    h.fairway(2.25, 4.5, 1.5, 5.0)        # x 1.5..3, z 2..7
    h.block(0, 4.5, (2.9, 0.5, 4.9), layer="Wall", color="#8d6e63")
    h.green(0, 8.5, 6.0, 3.0, cup=(0.0, 8.8))     # z 7..10
    h.border([(-3, -1), (3, -1), (3, 10), (-3, 10)])
    h.via((2.25, 2.5), (2.25, 7.5))
    h.out_of_bounds(0, 5, 30, 30)
    h.decoration(0, 4.5, "tree", 1.4)
    h.flowerbed(0.9, 4.5, 0.5)
    h.decoration(-5, 8, "tree", 1.0)
    return h


def hole_17():
    """Stepping stones: islands of grass in a long pond."""
    h = Hole(17, strokes=8, title="Stepping stones", par=3)
    h.fairway(0, 1.0, 3.0, 4.0)          # z -1..3
    h.water(0, 4.0, 3.0, 2.0)            # z 3..5
    h.fairway(0, 6.0, 3.0, 2.0)          # z 5..7
    h.water(-0.75, 8.0, 1.5, 2.0)        # x -1.5..0, z 7..9
    h.fairway(0.75, 8.0, 1.5, 2.0)       # x 0..1.5
    h.green(0, 11.0, 3.0, 4.0, cup=(0.0, 11.5))  # z 9..13
    h.border([(-1.5, -1), (1.5, -1), (1.5, 13), (-1.5, 13)])
    h.fairway(1.25, 4.0, 0.5, 2.0)       # a narrow path past the first pond, x 1..1.5
    h.via((1.25, 4.0), (0.75, 8.0))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-3, 2), (3, 6), (-3, 10)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_18():
    """The maze: walls to thread the ball through."""
    h = Hole(18, strokes=8, title="The maze", par=3)
    h.fairway(0, 4.5, 6.0, 11.0)          # x -3..3, z -1..10
    h.green(0, 12.0, 6.0, 4.0, cup=(2.0, 12.8))    # z 10..14
    h.border([(-3, -1), (3, -1), (3, 14), (-3, 14)])
    h.wall(-3, 3.0, 0.9, 3.0)
    h.wall(-0.9, 7.0, 3, 7.0)
    h.block(1.6, 9.2, (0.5, 0.3, 0.5), layer="PaperMache")
    h.via((1.95, 3.0), (-1.95, 7.0))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-4.5, 2), (4.5, 8), (-4.5, 13)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_19():
    """The switchback: right, then left again, past a pond and a hill."""
    h = Hole(19, strokes=9, title="Switchback", par=3)
    h.fairway(0, 2.0, 3.0, 6.0)            # z -1..5
    h.fairway(3.5, 3.5, 4.0, 3.0)          # x 1.5..5.5, z 2..5
    h.fairway(4.0, 7.0, 3.0, 4.0)          # x 2.5..5.5, z 5..9
    h.water(1.5, 7.0, 2.0, 4.0)            # x 0.5..2.5, z 5..9
    h.green(4.0, 11.0, 3.0, 4.0, cup=(3.6, 11.6))   # z 9..13
    h.border([(-1.5, -1), (1.5, -1), (1.5, 2), (5.5, 2), (5.5, 13), (2.5, 13), (2.5, 9)], closed=False)
    h.border([(-1.5, -1), (-1.5, 5), (0.5, 5)], closed=False)
    h.hill(4.0, 6.5, 2.6, 1.2, 0.16)
    h.via((0, 3.5), (3.5, 3.5), (4.0, 7.0))
    h.out_of_bounds(2, 6, 30, 30)
    for x, z in [(-3, 3), (7, 5), (1, 11)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_20():
    """The castle: a raised green behind walls, with one gate up a ramp."""
    h = Hole(20, strokes=9, title="The castle", par=4)
    h.fairway(0, 3.0, 5.0, 8.0)                  # z -1..7
    h.ramp(1.0, 8.0, 1.6, 2.0, 0.35)              # x 0.2..1.8, z 7..9
    h.fairway(-1.7, 8.0, 1.6, 2.0)                # x -2.5..-0.9 at 0 (outside the gate)
    h.fairway(-0.55, 8.0, 0.7, 2.0)
    h.fairway(2.15, 8.0, 0.7, 2.0)
    h.green(0, 11.0, 5.0, 4.0, cup=(-0.8, 11.8), y=0.35)   # z 9..13
    h.border([(-2.5, -1), (2.5, -1), (2.5, 13), (-2.5, 13)], height=0.8)
    h.wall(-2.5, 9.0, 0.2, 9.0, height=0.7, layer="PaperMache", color="#b0a4a0")
    h.wall(1.8, 9.0, 2.5, 9.0, height=0.7, layer="PaperMache", color="#b0a4a0")
    h.deflector(-1.8, 3.5, yaw=60, size=(0.8, 0.3, 0.8))
    h.via((1.0, 6.5), (1.0, 9.6))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-4, 4), (4, 10), (-4, 12)]:
        h.decoration(x, z, "tree", 1.3)
    return h


def hole_21():
    """Over the water: a long carry along a causeway between two ponds."""
    h = Hole(21, strokes=9, title="The causeway", par=3)
    h.fairway(0, 1.0, 4.0, 4.0)             # z -1..3
    h.fairway(0, 6.5, 1.2, 7.0)             # causeway x -0.6..0.6, z 3..10
    h.water(-1.3, 6.5, 1.4, 7.0)
    h.water(1.3, 6.5, 1.4, 7.0)
    h.green(0, 12.0, 4.0, 4.0, cup=(0.5, 12.7))   # z 10..14
    h.border([(-2, -1), (2, -1), (2, 14), (-2, 14)])
    h.deflector(-1.3, 11.0, yaw=90, size=(0.7, 0.3, 0.7))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-3.5, 2), (3.5, 7), (-3.5, 12)]:
        h.decoration(x, z, "tree", 1.1)
    return h


def hole_22():
    """The gauntlet: blocks, hills and deflectors in one long lane."""
    h = Hole(22, strokes=9, title="The gauntlet", par=4)
    h.fairway(0, 6.0, 3.6, 14.0)           # z -1..13
    h.green(0, 15.0, 3.6, 4.0, cup=(0.0, 15.8))    # z 13..17
    h.border([(-1.8, -1), (1.8, -1), (1.8, 17), (-1.8, 17)])
    h.block(-1.0, 3.0, (0.5, 0.3, 0.5), layer="PaperMache")
    h.block(1.0, 5.0, (0.5, 0.3, 0.5), layer="PaperMache")
    h.hill(0, 7.5, 3.4, 1.4, 0.16, friction=0.9)
    h.windmill(0.0, 4.6, length=2.0, speed=70, direction=-1)
    h.deflector(-1.2, 10.0, yaw=60, size=(0.8, 0.3, 0.8))
    h.deflector(1.2, 12.0, yaw=-60, size=(0.8, 0.3, 0.8))
    h.out_of_bounds(0, 8, 30, 40)
    for x, z in [(-3.5, 3), (3.5, 8), (-3.5, 13), (3.5, 16)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_23():
    """The finale: a pond, a ramp up to a raised green and a final dog-leg."""
    h = Hole(23, strokes=10, title="The finale", par=4)
    h.fairway(0, 2.0, 3.0, 6.0)                   # z -1..5
    h.fairway(0.75, 6.0, 1.5, 2.0)                # x 0..1.5, z 5..7
    h.water(-0.75, 6.0, 1.5, 2.0)                 # x -1.5..0
    h.fairway(0, 8.0, 3.0, 2.0)                   # z 7..9
    h.ramp(0, 10.0, 3.0, 2.0, 0.35)               # z 9..11
    h.fairway(0, 12.0, 3.0, 2.0, y=0.35)          # z 11..13 raised
    h.fairway(-3.0, 12.0, 3.0, 2.0, y=0.35)       # x -4.5..-1.5 raised
    h.green(-3.0, 15.0, 3.0, 4.0, cup=(-3.2, 15.8), y=0.35)   # z 13..17
    h.border([(-1.5, -1), (1.5, -1), (1.5, 13), (-1.5, 13), (-1.5, 17), (-4.5, 17), (-4.5, 11), (-1.5, 11), (-1.5, -1)],
             closed=False, height=0.75)
    h.hill(0, 2.5, 2.8, 1.4, 0.15)
    h.deflector(1.0, 12.5, yaw=-135, size=(0.8, 0.3, 0.8), y=0.35)
    h.via((0.75, 6.0), (0, 12.0), (-3.0, 12.0))
    h.out_of_bounds(-1, 8, 30, 40)
    for x, z in [(-3.5, 3), (3.5, 8), (-6.5, 14), (1.5, 16)]:
        h.decoration(x, z, "tree", 1.3)
    return h


HOLES = [hole_1, hole_2, hole_3, hole_4, hole_5, hole_6, hole_7, hole_8, hole_9, hole_10, hole_11,
         hole_12, hole_13, hole_14, hole_15, hole_16, hole_17, hole_18, hole_19, hole_20, hole_21,
         hole_22, hole_23]


if __name__ == "__main__":
    for make in HOLES:
        print(make().write())

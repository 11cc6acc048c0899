"""The course: every hole, from the first to the last. Run this file to write the scenes.

    python3 tools/course/holes.py
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import course  # noqa: E402
from course import Hole, WOOD_DARK  # noqa: E402


def hole_1():
    """A warm-up round a corner: a pond eats half of the lane, a strip of grass runs past it,
    and the green turns right behind a deflector, so the cup is out of the straight line.
    Safe: two putts, short of the green and round; bold: off the far wall and in."""
    h = Hole(1, strokes=6, title="Over the bridge", tee=(0, 0), par=3)
    h.fairway(0, 2.0, 3.0, 6.0)                   # x -1.5..1.5, z -1..5
    h.fairway(0.6, 5.75, 1.8, 1.5)                # beside the pond
    h.water(-0.9, 5.75, 1.2, 1.5)
    h.fairway(0, 7.25, 3.0, 1.5)                  # z 6.5..8
    h.fairway(0, 9.5, 3.0, 3.0)                   # z 8..11
    h.green(3.25, 9.5, 3.5, 3.0, cup=(3.6, 9.3))  # x 1.5..5, z 8..11
    h.border([(-1.5, -1.0), (1.5, -1.0), (1.5, 8.0), (5.0, 8.0), (5.0, 11.0), (-1.5, 11.0)])
    h.hill(0.0, 2.2, 1.4, 1.4, 0.16, friction=0.9)
    h.deflector(1.0, 3.9, size=(0.8, 0.3, 0.8), yaw=-60)
    h.corner_deflector(-1.5, 11.0, "tl")
    h.block(-1.0, 8.9, (0.6, 0.3, 0.6), layer="PaperMache")
    h.via((0.0, 9.5))
    h.out_of_bounds(1, 5, 30, 30)
    for x, z in [(-3.5, 2), (3.6, 5), (-3.2, 10), (4.0, 13.0)]:
        h.decoration(x, z, "tree", 1.0)
    h.decoration(2.6, 0.5, "rock", 1.2)
    h.flowerbed(-2.8, 6.0)
    return h


def hole_2():
    """A dog-leg right: the lane turns at a deflector in the far corner; a ball played off it
    is sent along the second leg to the green."""
    h = Hole(2, strokes=6, title="Dog-leg right", par=3)
    h.fairway(0, 3.5, 3.0, 9.0)                  # x -1.5..1.5, z -1..8
    h.fairway(4.75, 6.5, 6.5, 3.0)               # x 1.5..8, z 5..8
    h.green(9.5, 6.5, 3.0, 3.0, cup=(9.7, 6.5))  # x 8..11
    h.border([(-1.5, -1), (1.5, -1), (1.5, 5), (11, 5), (11, 8), (-1.5, 8)])
    h.corner_deflector(-1.5, 8, "tl")
    h.block(5.0, 7.4, (0.5, 0.3, 0.5), layer="PaperMache")
    h.via((0, 6.5), (4.75, 6.5))
    h.out_of_bounds(4, 4, 34, 30)
    for x, z in [(4.5, -3.0), (-3.2, 5.0), (6.5, 10.2), (13.0, 3.5), (1.0, 10.5)]:
        h.decoration(x, z, "tree", 1.1)
    h.decoration(-2.6, 0.8, "rock", 1.1)
    h.flowerbed(5.5, 2.8, 0.7)
    return h


def hole_3():
    """Two ways: a hedge splits the lane straight ahead of the tee. The left way is the short
    one to the cup, through a narrow gate; the right way is open, round a patch of sand, and
    leaves a longer putt across the green."""
    h = Hole(3, strokes=6, title="Two ways", par=3)
    h.fairway(0, 3.5, 5.0, 9.0)                   # x -2.5..2.5, z -1..8
    h.green(0, 10.0, 5.0, 4.0, cup=(-1.4, 10.5))  # z 8..12
    h.border([(-2.5, -1), (2.5, -1), (2.5, 12), (-2.5, 12)])
    h.block(0, 5.5, (0.4, 0.35, 5.0), layer="Wall", color="#2f6b2a")   # the hedge, z 3..8
    h.gate(-2.42, -0.2, 6.2, -1.35, 0.55, color="#c27ba0")
    h.sand(1.35, 5.2, 1.5, 1.6)
    h.hill(0, 1.6, 2.8, 1.0, 0.1, friction=0.9)
    h.via((-1.35, 4.0), (-1.35, 6.2))
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-4.4, 2.0), (4.3, 6.0), (-4.3, 9.5), (4.5, 12.5)]:
        h.decoration(x, z, "tree", 1.0)
    h.flowerbed(-3.8, 6.5, 0.6)
    return h


def hole_4():
    """The plank bridge: a pond across the whole lane, crossed by a narrow bridge with rails;
    a block stands between the bridge and the cup, so the ball is played round it."""
    h = Hole(4, strokes=6, title="Plank bridge", par=2)
    h.fairway(0, 1.5, 3.5, 5.0)                   # x -1.75..1.75, z -1..4
    h.water(0, 5.5, 3.5, 3.0)                     # z 4..7
    h.bridge(0, 5.5, 0.9, 3.0)
    h.fairway(0, 7.5, 3.5, 1.0)                   # z 7..8
    h.green(0, 10.0, 3.5, 4.0, cup=(-0.9, 10.8))  # z 8..12
    h.border([(-1.75, -1), (1.75, -1), (1.75, 12), (-1.75, 12)])
    h.block(-0.5, 9.3, (0.6, 0.3, 0.5), layer="PaperMache")
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.5, 2.0), (3.6, 5.5), (-3.4, 10.0), (3.4, 12.8)]:
        h.decoration(x, z, "tree", 1.1)
    h.decoration(2.6, 0.0, "rock", 1.2)
    h.flowerbed(-2.9, 6.0, 0.7)
    return h


def hole_5():
    """Up the ramp: the lane runs to a wall, where the way turns right and climbs a ramp to a
    raised green; a putt too soft rolls back down the ramp, one too firm comes off the back."""
    h = Hole(5, strokes=6, title="Up the ramp", par=3)
    h.fairway(0, 3.0, 3.0, 8.0)                            # x -1.5..1.5, z -1..7
    h.ramp(2.5, 5.5, 3.0, 2.0, 0.35, yaw=90)                 # x 1.5..3.5 rising to 0.35
    h.green(5.25, 5.5, 3.5, 3.0, cup=(5.9, 5.2), y=0.35)     # x 3.5..7, z 4..7 at 0.35
    h.border([(-1.5, -1), (1.5, -1), (1.5, 4), (7, 4), (7, 7), (-1.5, 7)], height=0.75)
    h.corner_deflector(-1.5, 7, "tl")
    h.block(0.7, 2.2, (0.5, 0.3, 0.5), layer="PaperMache")
    h.via((0, 5.5), (2.5, 5.5))
    h.out_of_bounds(2, 4, 30, 30)
    for x, z in [(-3.2, 1), (3.4, 1.5), (4.0, 9.2), (8.8, 5.5)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_6():
    """The windmill: the lane pinches to a channel where a sail sweeps round; time the putt."""
    h = Hole(6, strokes=6, title="The windmill", par=3)
    h.fairway(0, 3.5, 3.0, 9.0)                   # z -1..8
    h.green(0, 10.0, 3.0, 4.0, cup=(0.0, 10.6))   # z 8..12
    h.border([(-1.5, -1), (1.5, -1), (1.5, 12), (-1.5, 12)])
    h.block(-1.06, 5.5, (0.72, 0.3, 1.8), layer="PaperMache", color="#c27ba0")
    h.block(1.06, 5.5, (0.72, 0.3, 1.8), layer="PaperMache", color="#c27ba0")
    h.windmill(0.0, 5.5, length=1.3, speed=55)
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.3, 1.5), (3.4, 5.5), (-3.5, 9.5), (3.2, 12.5)]:
        h.decoration(x, z, "tree", 1.1)
    h.flowerbed(2.8, 1.0, 0.6)
    return h


def hole_7():
    """A banked turn: the lane turns left at a bank across the far corner; taken with pace the
    ball rides up the bank and comes round onto the second leg."""
    h = Hole(7, strokes=6, title="Banked turn", par=3)
    h.fairway(0, 4.5, 3.0, 11.0)                  # x -1.5..1.5, z -1..10
    h.fairway(-3.75, 8.5, 4.5, 3.0)               # x -6..-1.5, z 7..10
    h.green(-7.5, 8.5, 3.0, 3.0, cup=(-7.7, 8.5)) # x -9..-6
    h.border([(-1.5, -1), (1.5, -1), (1.5, 10), (-9, 10), (-9, 7), (-1.5, 7)])
    h.bank(0.3, 8.8, 2.4, 1.0, 0.2, yaw=45)
    h.block(1.5, 10.0, (2.4, 0.3, 2.4), yaw=45, layer="Wall", color="#8a5a32")
    h.via((0, 8.0), (-3.75, 8.5))
    h.out_of_bounds(-3, 5, 34, 30)
    for x, z in [(3.5, 4.0), (-4.5, 12.0), (3.0, 11.5), (-10.5, 5.0)]:
        h.decoration(x, z, "tree", 1.1)
    h.decoration(-3.0, 0.5, "rock", 1.3)
    h.flowerbed(-4.0, 4.5, 0.7)
    return h


def hole_8():
    """The drop onto the ice: the tee stands on a terrace; the ball drops to a frozen lane
    where it runs on, and round the far corner the green opens to the left."""
    h = Hole(8, strokes=6, title="The drop", par=3, tee_y=0.6)
    h.fairway(0, 2.0, 3.0, 6.0, y=0.6, color="#4c9a3c")   # upper terrace z -1..5
    h.fairway(0, 8.5, 3.0, 7.0, color="#357030")          # lower lane z 5..12
    h.green(-3.5, 10.5, 4.0, 3.0, cup=(-4.4, 10.7))       # x -5.5..-1.5, z 9..12
    h.ice(0, 7.0, 2.84, 3.6)                              # z 5.2..8.8
    h.border([(-1.5, 5), (-1.5, -1), (1.5, -1), (1.5, 5)], closed=False, y=0.6)
    h.border([(1.5, 5), (1.5, 12), (-5.5, 12), (-5.5, 9), (-1.5, 9), (-1.5, 5)], closed=False)
    h.drop_edge(-1.42, 1.42, 5.0, 0.6)
    h.corner_deflector(1.5, 12, "tr", size=0.9)
    h.block(-3.0, 11.4, (0.5, 0.3, 0.4), layer="PaperMache")
    h.via((0, 10.5))
    h.out_of_bounds(-1, 5, 30, 30)
    for x, z in [(-3.3, 1.0), (3.5, 4.0), (-3.6, 7.0), (3.4, 11.5)]:
        h.decoration(x, z, "tree", 1.2)
    h.flowerbed(2.7, 7.0, 0.6)
    return h


def hole_9():
    """The U-turn: up the left lane, across the top and back down the right lane to a cup
    beside the tee, with a hedge between the lanes. Deflectors in the top corners turn a ball
    played firmly round the bend."""
    h = Hole(9, strokes=7, title="U-turn", par=4, tee=(-1.75, 0))
    h.fairway(-1.75, 4.0, 2.5, 10.0)              # left lane x -3..-0.5, z -1..9
    h.fairway(0, 10.25, 6.0, 2.5)                 # the top, z 9..11.5
    h.fairway(1.75, 6.0, 2.5, 6.0)                # right lane x 0.5..3, z 3..9
    h.green(1.75, 1.0, 2.5, 4.0, cup=(1.75, 0.6)) # z -1..3
    h.border([(-3, -1), (3, -1), (3, 11.5), (-3, 11.5)])
    h.block(0, 4.0, (1.0, 0.35, 9.84), layer="Wall", color="#2f6b2a")
    # The top corners are cut by deflecting boards from wall to wall: a ball played up along
    # either side wall meets a face across the corner, never a gap narrowing into the corner
    # that it could wedge in.
    for x in (-3, 3):
        h.wall(x, 9.88, math.copysign(1.38, x), 11.5, layer="triangle", color="#e0a030", bounce=0.5)
    h.hill(1.75, 5.5, 2.3, 1.2, 0.12, yaw=180, friction=0.9)
    h.via((-1.75, 10.25), (1.75, 10.25), (1.75, 4.0))
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-4.8, 3.0), (4.8, 7.0), (-4.5, 12.5), (5.0, 12.5)]:
        h.decoration(x, z, "tree", 1.1)
    h.decoration(4.6, 0.5, "rock", 1.2)
    return h


def hole_10():
    """The tunnel: a stone bank across the lane, pierced by one tunnel off the centre line; the
    cup lies beyond, behind a deflector."""
    h = Hole(10, strokes=6, title="The tunnel", par=2)
    h.fairway(0, 3.5, 3.0, 9.0)                   # z -1..8
    h.green(0, 10.0, 3.0, 4.0, cup=(-0.5, 10.4))  # z 8..12
    h.border([(-1.5, -1), (1.5, -1), (1.5, 12), (-1.5, 12)])
    h.tunnel(0.4, 3.5, 0.7, 2.0, roof_width=2.84, height=0.36)
    h.block(-0.78, 3.5, (1.28, 0.36, 2.0), layer="Wall", color="#8d8478")
    h.block(1.13, 3.5, (0.58, 0.36, 2.0), layer="Wall", color="#8d8478")
    h.deflector(0.6, 9.0, size=(0.6, 0.3, 0.6), yaw=180)
    h.via((0.4, 2.0), (0.4, 5.0))
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.3, 1.5), (3.4, 5.0), (-3.5, 9.5), (3.2, 12.5)]:
        h.decoration(x, z, "tree", 1.1)
    h.flowerbed(-2.8, 6.5, 0.6)
    return h


def hole_11():
    """The paddle wheel: a wheel turns across the first leg, its paddles sweeping the lane in
    turn; round the right-hand bend a narrow gate guards the green."""
    h = Hole(11, strokes=7, title="Paddle wheel", par=4)
    h.fairway(0, 3.0, 3.0, 8.0)                   # x -1.5..1.5, z -1..7
    h.fairway(4.25, 5.5, 5.5, 3.0)                # x 1.5..7, z 4..7
    h.green(8.5, 5.5, 3.0, 3.0, cup=(8.8, 5.4))   # x 7..10
    h.border([(-1.5, -1), (1.5, -1), (1.5, 4), (10, 4), (10, 7), (-1.5, 7)])
    h.paddle_wheel(0, 3.3, 2.84, speed=80, paddles=2)
    h.corner_deflector(-1.5, 7, "tl")
    h.gate(4.08, 6.92, 5.0, 5.4, 0.55, along="z", color="#c27ba0")
    h.via((0, 5.5), (4.5, 5.5))
    h.out_of_bounds(4, 4, 34, 30)
    for x, z in [(-3.4, 2.0), (4.6, 0.2), (6.0, 9.0), (11.5, 2.5)]:
        h.decoration(x, z, "tree", 1.1)
    h.decoration(-2.8, 6.0, "rock", 1.2)
    return h


def hole_12():
    """The S-bend: up, right across a hill and up again, with a deflector in each bend."""
    h = Hole(12, strokes=7, title="S-bend", par=3)
    h.fairway(0, 2.5, 3.0, 7.0)                   # x -1.5..1.5, z -1..6
    h.fairway(2.0, 7.5, 7.0, 3.0)                 # x -1.5..5.5, z 6..9
    h.fairway(4.0, 10.0, 3.0, 2.0)                # x 2.5..5.5, z 9..11
    h.green(4.0, 12.5, 3.0, 3.0, cup=(3.8, 12.9)) # z 11..14
    h.border([(-1.5, -1), (1.5, -1), (1.5, 6), (5.5, 6), (5.5, 14), (2.5, 14), (2.5, 9), (-1.5, 9)])
    h.corner_deflector(-1.5, 9, "tl")
    h.corner_deflector(5.5, 6, "br")
    h.hill(2.0, 7.5, 1.2, 2.84, 0.14, yaw=90, friction=0.9)
    h.via((0, 7.5), (4.0, 7.5))
    h.out_of_bounds(2, 6, 32, 32)
    for x, z in [(-3.3, 3.0), (3.5, 3.0), (0.5, 11.5), (7.5, 10.0)]:
        h.decoration(x, z, "tree", 1.1)
    h.flowerbed(-0.3, 12.0, 0.7)
    return h


def hole_13():
    """The castle: a raised green behind a wall, reached by one ramp through its gate."""
    h = Hole(13, strokes=7, title="The castle", par=3)
    h.fairway(0, 3.0, 5.0, 8.0)                   # z -1..7
    # The ramp reaches the right border: no pocket beside it for a ball to be caught in.
    h.ramp(1.35, 8.0, 2.3, 2.0, 0.35)             # x 0.2..2.5, z 7..9
    h.fairway(-1.15, 8.0, 2.7, 2.0)               # beside the ramp, x -2.5..0.2
    h.green(0, 11.0, 5.0, 4.0, cup=(-0.9, 11.6), y=0.35)   # z 9..13
    h.border([(-2.5, -1), (2.5, -1), (2.5, 13), (-2.5, 13)], height=0.8)
    # The castle wall stops at the border's inner face, a little lower than it, so that the
    # two never share a face.
    h.wall(-2.34, 9.0, 0.12, 9.0, height=0.7, layer="PaperMache", color="#b0a4a0")
    for x in (-2.0, -1.2, -0.4):
        h.block(x, 9.0, (0.3, 0.16, 0.2), y=0.7, layer="Decoration", color="#c8bcb8")
    h.deflector(-1.8, 3.5, yaw=60, size=(0.8, 0.3, 0.8))
    h.via((1.35, 6.5), (1.35, 9.6))
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-4.2, 4.0), (4.2, 10.0), (-4.2, 12.0)]:
        h.decoration(x, z, "tree", 1.3)
    return h


def hole_14():
    """The bank shot: the lane runs into a wall and turns left along it, and the green waits up
    a second turn to the right; off the far wall at the right angle the ball comes round both."""
    h = Hole(14, strokes=6, title="Bank shot", par=3)
    h.fairway(0, 2.5, 4.0, 7.0)                   # x -2..2, z -1..6
    h.fairway(-2.0, 7.5, 8.0, 3.0)                # x -6..2, z 6..9
    h.green(-4.5, 10.5, 3.0, 3.0, cup=(-4.6, 10.9))   # x -6..-3, z 9..12
    h.border([(-2, -1), (2, -1), (2, 9), (-3, 9), (-3, 12), (-6, 12), (-6, 6), (-2, 6)])
    h.block(0.9, 3.2, (0.5, 0.3, 0.5), layer="PaperMache")
    h.corner_deflector(-6, 6, "bl", size=0.8)
    h.via((0, 7.5), (-4.5, 7.5))
    h.out_of_bounds(-2, 5, 32, 30)
    for x, z in [(-3.8, 2.0), (3.8, 6.0), (-1.5, 11.0), (-7.8, 9.0)]:
        h.decoration(x, z, "tree", 1.1)
    h.flowerbed(3.2, 1.0, 0.6)
    return h

def hole_15():
    """Bridge and beach: a plank bridge over a pond across the lane, then the way turns right
    over a strip of sand to the green; a putt too soft dies in the sand."""
    h = Hole(15, strokes=7, title="Bridge and beach", par=3)
    h.fairway(0, 1.0, 4.0, 4.0)                   # x -2..2, z -1..3
    h.water(0, 4.25, 4.0, 2.5)                    # z 3..5.5
    h.bridge(-0.9, 4.25, 1.2, 2.5)
    h.fairway(2.5, 7.0, 9.0, 3.0)                 # x -2..7, z 5.5..8.5
    h.green(9.0, 7.0, 4.0, 3.0, cup=(9.8, 6.8))   # x 7..11
    h.sand(4.4, 7.0, 1.4, 2.84)
    h.border([(-2, -1), (2, -1), (2, 5.5), (11, 5.5), (11, 8.5), (-2, 8.5)])
    h.corner_deflector(-2, 8.5, "tl")
    h.block(7.6, 7.9, (0.45, 0.3, 0.45), layer="PaperMache")
    h.via((-0.9, 4.25), (0.0, 7.0), (4.4, 7.0))
    h.out_of_bounds(4, 5, 34, 30)
    for x, z in [(-3.6, 2.0), (3.6, 2.5), (4.0, 10.5), (12.5, 6.0)]:
        h.decoration(x, z, "tree", 1.2)
    h.flowerbed(-3.0, 7.0, 0.6)
    return h


def hole_16():
    """Three terraces: the tee on the top one, a gate on the middle one (open at its sides, over
    the rough), the green below; the speed a ball gathers dropping down is capped."""
    h = Hole(16, strokes=7, title="Three terraces", par=3, tee_y=0.8)
    h.fairway(0, 1.5, 3.0, 5.0, y=0.8, color="#52a040")   # z -1..4
    h.fairway(0, 6.0, 3.0, 4.0, y=0.4, color="#478f3a")   # z 4..8
    h.fairway(0, 9.0, 3.0, 2.0, color="#3d7f34")          # z 8..10
    h.green(0, 12.0, 3.0, 4.0, cup=(0.5, 12.6))           # z 10..14
    h.border([(-1.5, 4), (-1.5, -1), (1.5, -1), (1.5, 4)], closed=False, y=0.8)
    # The middle terrace has no rails at its sides: a ball that runs off them lands in the
    # rough below and is put back.
    h.border([(1.5, 8), (1.5, 14), (-1.5, 14), (-1.5, 8)], closed=False)
    h.drop_edge(-1.42, 1.42, 4.0, 0.8)
    h.drop_edge(-1.42, 1.42, 8.0, 0.4)
    h.gate(-1.42, 1.42, 6.6, -0.5, 0.6, y=0.4, color="#c27ba0")
    h.hill(0.6, 11.0, 1.4, 1.2, 0.12, yaw=180, friction=0.9)
    h.speed_limit(7.0)
    h.out_of_bounds(0, 6, 30, 30)
    for x, z in [(-3.4, 1.0), (3.4, 5.0), (-3.4, 10.0), (3.4, 13.0)]:
        h.decoration(x, z, "tree", 1.2)
    return h


def hole_17():
    """The island green: the green stands alone in a pond, reached by a bridge; only its back
    edge has a rail."""
    h = Hole(17, strokes=7, title="Island green", par=2)
    h.fairway(0, 2.0, 4.0, 6.0)                   # x -2..2, z -1..5
    h.water(0, 8.75, 4.0, 7.5)                    # z 5..12.5
    h.bridge(0.7, 6.75, 0.8, 3.5)                 # z 5..8.5
    h.green(0, 10.0, 3.0, 3.0, cup=(-0.5, 10.2))  # the island, x -1.5..1.5, z 8.5..11.5
    h.border([(2, 5), (2, -1), (-2, -1), (-2, 5)], closed=False)
    h.border([(-2, 5), (-2, 12.5), (2, 12.5), (2, 5)], closed=False, height=0.2, color=WOOD_DARK)
    h.wall(-1.5, 11.5, 1.5, 11.5, height=0.12, thick=0.08, color="#9a6b3c")
    h.block(-0.9, 2.6, (0.5, 0.3, 0.5), layer="PaperMache")
    h.out_of_bounds(0, 5, 30, 30)
    for x, z in [(-3.8, 2.0), (3.8, 4.0), (-3.8, 10.0), (3.8, 13.5)]:
        h.decoration(x, z, "tree", 1.2)
    h.platform_flowers(2.8, 0.0)
    h.planter(-2.8, 6.0, 1.3)
    return h


def hole_18():
    """Twin windmills: a sail turns across the first leg and a bumpy mound throws a fast ball
    about; round the right-hand bend a second sail turns the other way before the green."""
    h = Hole(18, strokes=8, title="Twin windmills", par=4)
    h.fairway(0, 4.0, 3.5, 10.0)                  # x -1.75..1.75, z -1..9
    h.fairway(4.375, 7.25, 5.25, 3.5)             # x 1.75..7, z 5.5..9
    h.green(9.0, 7.25, 4.0, 3.5, cup=(9.6, 7.1))  # x 7..11
    h.border([(-1.75, -1), (1.75, -1), (1.75, 5.5), (11, 5.5), (11, 9), (-1.75, 9)])
    h.windmill(-0.55, 3.0, length=1.9, speed=60)
    h.hill(0, 5.0, 3.3, 1.0, 0.1, friction=0.7, bounce=0.4, color="#74b35c")
    h.corner_deflector(-1.75, 9, "tl")
    h.windmill(4.6, 7.25, length=2.2, speed=60, direction=-1)
    h.via((0, 7.25), (4.6, 7.25))
    h.out_of_bounds(4, 4, 34, 30)
    for x, z in [(-3.6, 2.0), (3.6, 3.0), (4.5, 11.0), (12.5, 7.0)]:
        h.decoration(x, z, "tree", 1.2)
    h.flowerbed(-3.0, 7.5, 0.6)
    return h

def hole_19():
    """Through the hill: a left-hand bend, then a tunnel through a hill along the second leg
    to the green."""
    h = Hole(19, strokes=7, title="Through the hill", par=3)
    h.fairway(0, 3.5, 3.0, 9.0)                   # x -1.5..1.5, z -1..8
    h.fairway(-4.75, 6.5, 6.5, 3.0)               # x -8..-1.5, z 5..8
    h.green(-9.5, 6.5, 3.0, 3.0, cup=(-9.7, 6.6)) # x -11..-8
    h.border([(-1.5, -1), (1.5, -1), (1.5, 8), (-11, 8), (-11, 5), (-1.5, 5)])
    h.corner_deflector(1.5, 8, "tr")
    h.tunnel(-4.75, 6.3, 0.8, 1.8, yaw=90, roof_width=2.84, height=0.36)
    h.block(-4.75, 7.3, (1.8, 0.36, 1.24), layer="Wall", color="#8d8478")
    h.block(-4.75, 5.4, (1.8, 0.36, 0.64), layer="Wall", color="#8d8478")
    h.via((0, 6.5), (-3.0, 6.3), (-6.5, 6.3))
    h.out_of_bounds(-4, 4, 34, 30)
    for x, z in [(3.4, 3.0), (-5.0, 10.5), (-12.5, 3.0), (2.5, 10.0)]:
        h.decoration(x, z, "tree", 1.2)
    h.grove(-5.5, -1.0)
    return h


def hole_20():
    """Gates on the S: up, right and up again, a narrow gate in each of the last two legs."""
    h = Hole(20, strokes=8, title="Gated S", par=5)
    h.fairway(0, 2.0, 3.0, 6.0)                   # x -1.5..1.5, z -1..5
    h.fairway(2.25, 6.5, 7.5, 3.0)                # x -1.5..6, z 5..8
    h.fairway(4.5, 9.5, 3.0, 3.0)                 # x 3..6, z 8..11
    h.green(4.5, 12.5, 3.0, 3.0, cup=(4.3, 12.9)) # z 11..14
    h.border([(-1.5, -1), (1.5, -1), (1.5, 5), (6, 5), (6, 14), (3, 14), (3, 8), (-1.5, 8)])
    h.corner_deflector(-1.5, 8, "tl")
    h.corner_deflector(6, 5, "br")
    h.gate(5.08, 7.92, 2.4, 6.7, 0.8, along="z", color="#c27ba0")
    h.gate(3.08, 5.92, 10.0, 4.7, 0.8, color="#c27ba0")
    h.via((0, 6.5), (2.4, 6.7), (4.5, 6.5), (4.7, 10.0))
    h.out_of_bounds(2, 6, 32, 32)
    for x, z in [(-3.3, 2.0), (3.6, 2.5), (0.8, 12.0), (8.0, 9.0)]:
        h.decoration(x, z, "tree", 1.1)
    h.flowerbed(1.2, 10.5, 0.6)
    return h


def hole_21():
    """The turnstile: a wall across the lane with one opening, where a turnstile turns; past
    it a ramp climbs to a raised green."""
    h = Hole(21, strokes=8, title="Turnstile", par=3)
    h.fairway(0, 3.5, 3.0, 9.0)                   # z -1..8
    h.ramp(0, 9.0, 3.0, 2.0, 0.3)                 # z 8..10
    h.green(0, 12.0, 3.0, 4.0, cup=(0.5, 12.5), y=0.3)   # z 10..14
    h.border([(-1.5, -1), (1.5, -1), (1.5, 14), (-1.5, 14)], height=0.7)
    h.gate(-1.42, 1.42, 4.5, -0.3, 1.3, depth=0.25, color="#b0a4a0")
    h.turnstile(-0.3, 4.5, arm=1.1, speed=40)
    h.deflector(-0.9, 12.8, size=(0.6, 0.3, 0.6), yaw=90, y=0.3)
    h.out_of_bounds(0, 6, 30, 32)
    for x, z in [(-3.4, 2.0), (3.4, 6.0), (-3.4, 11.0), (3.4, 14.0)]:
        h.decoration(x, z, "tree", 1.2)
    h.planter(2.8, 0.5, 1.2)
    return h


def hole_22():
    """The cascade: down from the top terrace, round a right-hand bend on the middle one and
    down again to the green."""
    h = Hole(22, strokes=8, title="Cascade", par=3, tee_y=0.9)
    h.camera_floor = 0.3
    h.fairway(0, 1.5, 3.0, 5.0, y=0.9, color="#52a040")    # x -1.5..1.5, z -1..4
    h.fairway(1.25, 5.5, 5.5, 3.0, y=0.45, color="#478f3a")  # x -1.5..4, z 4..7
    h.fairway(5.5, 5.5, 3.0, 3.0, color="#3d7f34")          # x 4..7, z 4..7
    h.green(8.5, 5.5, 3.0, 3.0, cup=(8.9, 5.3))            # x 7..10
    h.border([(-1.5, 4), (-1.5, -1), (1.5, -1), (1.5, 4)], closed=False, y=0.9)
    h.border([(1.5, 4), (4, 4)], closed=False, y=0.45)
    h.border([(4, 7), (-1.5, 7), (-1.5, 4)], closed=False, y=0.45)
    h.border([(4, 4), (10, 4), (10, 7), (4, 7)], closed=False)
    h.drop_edge(-1.42, 1.42, 4.0, 0.9)
    h.drop_edge(4.08, 6.92, 4.0, 0.45, along="z")
    h.corner_deflector(-1.5, 7, "tl", y=0.45)
    h.block(6.0, 5.0, (0.4, 0.3, 0.6), layer="PaperMache")
    h.via((0, 5.5), (4.5, 5.5))
    h.out_of_bounds(3, 4, 34, 30)
    for x, z in [(-3.4, 2.0), (3.6, 1.0), (1.0, 9.5), (11.5, 3.0)]:
        h.decoration(x, z, "tree", 1.2)
    h.grove(6.5, 10.0)
    return h


def hole_23():
    """The finale: a windmill, a bridge over the pond, a ramp up to the raised terrace and a
    left-hand bend to the green."""
    h = Hole(23, strokes=9, title="The finale", par=4)
    h.camera_floor = 0.3
    h.fairway(0, 1.5, 3.0, 5.0)                   # z -1..4
    h.water(0, 5.25, 3.0, 2.5)                    # z 4..6.5
    h.bridge(0.5, 5.25, 0.8, 2.5)
    h.fairway(0, 7.0, 3.0, 1.0)                   # z 6.5..7.5
    h.ramp(0, 8.5, 3.0, 2.0, 0.35)                # z 7.5..9.5
    h.fairway(0, 10.5, 3.0, 2.0, y=0.35)          # z 9.5..11.5 raised
    h.fairway(-3.25, 10.5, 3.5, 2.0, y=0.35)      # x -5..-1.5 raised
    h.green(-6.5, 11.0, 3.0, 3.0, cup=(-6.7, 11.3), y=0.35)   # x -8..-5, z 9.5..12.5
    h.border([(-1.5, -1), (1.5, -1), (1.5, 11.5), (-5, 11.5), (-5, 12.5), (-8, 12.5), (-8, 9.5),
              (-1.5, 9.5), (-1.5, -1)], closed=False, height=0.75)
    h.windmill(0.0, 2.4, length=1.6, speed=50)
    h.corner_deflector(1.5, 11.5, "tr", size=0.8, y=0.35)
    h.hill(-3.25, 10.5, 1.2, 1.84, 0.1, yaw=-90, y=0.35, friction=0.9)
    h.via((0.5, 5.25), (0, 10.5), (-3.25, 10.5))
    h.out_of_bounds(-2, 6, 34, 32)
    for x, z in [(-3.4, 2.0), (3.4, 5.0), (-4.5, 14.5), (2.5, 13.0), (-10.0, 8.0)]:
        h.decoration(x, z, "tree", 1.3)
    h.flowerbed(-3.5, 6.5, 0.7)
    h.cup_guide()
    return h


HOLES = [hole_1, hole_2, hole_3, hole_4, hole_5, hole_6, hole_7, hole_8, hole_9, hole_10, hole_11,
         hole_12, hole_13, hole_14, hole_15, hole_16, hole_17, hole_18, hole_19, hole_20, hole_21,
         hole_22, hole_23]


if __name__ == "__main__":
    holes = [make() for make in HOLES]
    course.COURSE_PARS[:] = [hole.par for hole in holes]
    for hole in holes:
        print(hole.write())

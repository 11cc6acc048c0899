"""Builds hole scene files from short descriptions of the course.

A hole is described with a few pieces (fairway, green with the cup, walls, deflectors, hills,
water, out-of-bounds ground) and written as a scene file under content/scenes. The pieces are
the engine's meshes made in code; this module only places them and wires the hole's cameras,
panels and controllers, the same for every hole.

    hole = Hole(number=1, strokes=4)
    hole.fairway(0, 4, 3, 10)
    hole.green(0, 10, 3, 4, cup=(0, 10.8))
    hole.border_around(...)
    hole.write()
"""

import json
import math
import os

from places import place_of, prop

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")

WOOD = "#8a5a32"
WOOD_DARK = "#5e3c20"
WOOD_CAP = "#a9794a"   # the rail along the top of a wall
GRASS = "#3a7a30"
GREEN = "#44893a"
SAND = "#e8d49a"
WATER = [0.18, 0.5, 0.85, 0.72]
ROUGH = "#5d7f45"
MEADOW = 800.0  # across: the ground around a hole reaches past the fog's end (75 m)
CUP_INSIDE = "#3b3f38"  # the cup's inside reads as a shadowed hole; its rim ring is white

COURSE_PARS = []  # par of every hole in order, filled in before the holes are written (the card shows them)

SAND_ROLLING = 0.03  # rolling friction of sand: a firm putt crosses a metre of it, a soft one stops

BALL_RADIUS = 0.1
CUP_RADIUS = 0.25   # 2.5 ball diameters across, as on a real course
CUP_OPENING = 0.34  # side of the square opening the ball falls through, inside the cup's circle


def _material(friction=0.5, bounce=0.0, combine="Average"):
    return {"dynamicFriction": friction, "staticFriction": friction, "bounciness": bounce,
            "bounceCombine": combine}


class Hole:
    def __init__(self, number, strokes, title="", tee=(0.0, 0.0), tee_yaw=0.0, par=None, tee_y=0.0):
        self.number = number          # hole number; the scene index is number + 1
        self.strokes = strokes        # stroke limit
        self.par = par or max(2, min(4, strokes // 2))  # strokes a good player needs
        self.title = title
        self.place = place_of(number)  # the setting: lawn, borders, sky, sun and props
        self.ambient = list(self.place.ambient)
        self.tee = tee
        self.tee_yaw = tee_yaw
        self.tee_y = tee_y            # height of the floor the tee stands on
        self.camera_floor = None      # lowest height the hole's camera may go to, if any
        self.course = []              # objects under "Course"
        self.floors = {}              # height -> [(x0, x1, z0, z1)] of the floor at that height
        self.openings = {}            # height -> [(x0, x1, z0, z1)] left open in it (the cup)
        self.route = []               # (x, z) points the ball follows from the tee to the cup
        self.surfaces = []            # (height, (x0, x1, z0, z1), physic material) of the floor there
        self.count = 0
        self.cup = None

    # ---- naming ----
    def _name(self, kind):
        self.count += 1
        return "%s %d" % (kind, self.count)

    def _add(self, obj):
        self.course.append(obj)
        return obj

    # ---- pieces ----
    def fairway(self, x, z, width, length, y=0.0, color=GRASS, thickness=0.3):
        """A flat, axis-aligned fairway whose top is at height y (its sides reach down to 0)."""
        self.floors.setdefault(y, []).append((x - width / 2, x + width / 2, z - length / 2, z + length / 2))
        thickness = max(thickness, y + 0.3) if y > 0 else thickness
        return self._add({
            "name": self._name("Fairway"), "layer": "Ground",
            "position": [x, y - thickness / 2, z],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [width, thickness, length]},
                 "color": color, "texture": "Textures/Lawn"}]})

    def green(self, x, z, width, length, cup, y=0.0, color=GREEN):
        """The green: a plate with the cup's hole at world (cup[0], cup[1]), the cup, its flag
        and the cup's trigger. It is drawn as one plate with a round hole; the ball rolls on the
        course floor, which leaves a square opening inside that circle."""
        cx, cz = cup
        half = CUP_OPENING / 2
        self.floors.setdefault(y, []).append((x - width / 2, x + width / 2, z - length / 2, z + length / 2))
        self.openings.setdefault(y, []).append((cx - half, cx + half, cz - half, cz + half))
        self._add({
            "name": "Green", "layer": "Ground", "position": [x, y, z],
            "components": [
                {"type": "MeshRenderer",
                 "mesh": {"kind": "plate", "size": [width, length], "thickness": 0.3,
                          "hole": [cx - x, cz - z], "holeRadius": CUP_RADIUS, "uvScale": 1.0},
                 "color": color, "texture": "Textures/Lawn"}]})
        self.cup = (cx, y, cz)
        # The cup sits a little below the floor, so that its rim is no edge the ball can
        # catch on the way across the green.
        self._add({
            "name": "Cup", "tag": "Hole", "position": [cx, y - 0.02, cz],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "cup", "radius": CUP_RADIUS + 0.01, "depth": 0.25},
                 "color": CUP_INSIDE},
                {"type": "MeshCollider", "material": _material(0.6, 0.1)}],
            "children": [
                {"name": "Cup Rim", "position": [0, 0.021, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "ring", "radius": CUP_RADIUS + 0.005,
                                                                  "wall": 0.035},
                                 "color": "#f4f4f0"}]},
                # A ball whose bottom is 7 cm into the cup is in: one crossing at a sensible
                # speed falls that far before it reaches the far side.
                {"name": "Cup Trigger", "layer": "Trigger", "position": [0, -0.13, 0],
                 "components": [{"type": "BoxCollider", "isTrigger": True,
                                 "size": [CUP_OPENING - 0.02, 0.12, CUP_OPENING - 0.02]},
                                {"type": "VictoryTrigger"},
                                {"type": "AudioSource", "clip": "synth:cup_drop"},
                                {"type": "Qelt.AudioVolume"}]}]})

    def wall(self, x1, z1, x2, z2, height=0.3, thick=0.16, layer="Wall", color=WOOD, y=0.0,
             bounce=0.55):
        """A straight border from (x1, z1) to (x2, z2), standing on height y."""
        dx, dz = x2 - x1, z2 - z1
        length = math.hypot(dx, dz) + thick
        yaw = math.degrees(math.atan2(dx, dz))
        return self._add({
            "name": self._name("Wall"), "layer": layer,
            "position": [(x1 + x2) / 2, y + height / 2, (z1 + z2) / 2], "rotation": [0, yaw, 0],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [thick, height, length]},
                 "color": color, "specular": 0.15},
                {"type": "BoxCollider", "size": [thick, height, length],
                 "material": _material(0.2, bounce, "Maximum")}],
            # A rail along the top and a dark trim at the foot, drawn only: one unit box scaled,
            # so every wall's rail and trim share one batch.
            "children": [
                {"name": "Rail", "position": [0, height / 2 + 0.01, 0], "scale": [thick + 0.03, 0.035, length + 0.03],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "box"}, "color": WOOD_CAP,
                                 "specular": 0.25}]},
                {"name": "Trim", "position": [0, -height / 2 + 0.02, 0], "scale": [thick + 0.03, 0.04, length + 0.03],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "box"}, "color": WOOD_DARK}]}]})

    def border(self, points, closed=True, **kwargs):
        """Walls along a polyline of (x, z) points. The wall behind the tee (the lowest z) keeps
        the usual height, so that the aiming view behind the ball sees over it."""
        pts = list(points) + ([points[0]] if closed else [])
        back = min(z for _, z in points)
        for (x1, z1), (x2, z2) in zip(pts, pts[1:]):
            options = dict(kwargs)
            if z1 == back and z2 == back:
                options.pop("height", None)
            self.wall(x1, z1, x2, z2, **options)

    def deflector(self, x, z, size=(0.8, 0.3, 0.8), yaw=0.0, y=0.0, color="#e0a030"):
        """An angled piece ("triangle" layer) that sends the ball off mirrored."""
        return self._add({
            "name": self._name("Deflector"), "layer": "triangle",
            "position": [x, y + size[1] / 2, z], "rotation": [0, yaw, 0],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "wedge", "size": list(size)}, "color": color,
                 "specular": 0.3},
                {"type": "MeshCollider", "material": _material(0.1, 0.5)}]})

    def corner_deflector(self, cx, cz, corner, size=0.9, y=0.0):
        """A deflector in the corner at (cx, cz) of a lane ("tl", "tr", "bl" or "br", seen from
        above with +z ahead and +x to the right), its flat face across the corner: a ball rolling
        into it comes out along the other wall, as round a bend."""
        sx = -1 if corner[1] == "r" else 1
        sz = -1 if corner[0] == "t" else 1
        yaw = {"tl": -45, "tr": 45, "br": 135, "bl": -135}[corner]
        inset = 0.61 * size
        return self.deflector(cx + sx * inset, cz + sz * inset, size=(size, 0.3, size), yaw=yaw, y=y)

    def bumper(self, x, z, radius=0.2, height=0.3, y=0.0, color="#e8453c"):
        """A round post ("Bumper" layer, "bumper" mesh) that kicks the ball straight away from
        it at a lively pace, however softly it was hit."""
        mesh = {"kind": "bumper", "radius": radius, "height": height}
        return self._add({
            "name": self._name("Bumper"), "layer": "Bumper", "position": [x, y, z],
            "components": [
                {"type": "MeshRenderer", "mesh": mesh, "color": color, "specular": 0.5},
                {"type": "MeshCollider", "material": _material(0.1, 0.6, "Maximum")}]})

    def block(self, x, z, size, y=0.0, yaw=0.0, layer="PaperMache", color="#d98bd0"):
        """A solid obstacle block."""
        return self._add({
            "name": self._name("Block"), "layer": layer,
            "position": [x, y + size[1] / 2, z], "rotation": [0, yaw, 0],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "box", "size": list(size)}, "color": color,
                 "specular": 0.2},
                {"type": "BoxCollider", "size": list(size), "material": _material(0.2, 0.5, "Maximum")}]})

    def hill(self, x, z, width, length, height, yaw=0.0, y=0.0, friction=0.9, bounce=0.0,
             color="#5f9c4a"):
        """A ramp rising along its length, with a hill area over it that gives the ball its own
        friction and bounce."""
        self._add({
            "name": self._name("Hill"), "layer": "Ground",
            "position": [x, y + height / 2, z], "rotation": [0, yaw, 0],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "ramp", "size": [width, height, length]},
                 "color": color, "texture": "Textures/Lawn"},
                {"type": "MeshCollider", "material": _material(0.6)}],
            "children": [
                {"name": "Hill Area", "layer": "Trigger", "position": [0, 0.3, 0],
                 "components": [
                     {"type": "BoxCollider", "isTrigger": True, "size": [width, height + 0.6, length]},
                     {"type": "HillTrigger", "hillPhysXMat": _material(friction, bounce)}]}]})

    def water(self, x, z, width, length, depth=0.45):
        """A pool sunk into the course: a floor, the water's surface and the trigger over it."""
        self._add({
            "name": self._name("Water"), "position": [x, 0, z],
            "children": [
                {"name": "Pool Floor", "layer": "Ground", "position": [0, -depth - 0.1, 0],
                 "components": [
                     {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [width, 0.2, length]},
                      "color": "#1f4f6f"},
                     {"type": "BoxCollider", "size": [width, 0.2, length]}]},
                {"name": "Surface", "layer": "Water", "position": [0, -0.12, 0],
                 "components": [
                     {"type": "MeshRenderer", "mesh": {"kind": "quad", "size": [width, length]},
                      "color": WATER, "transparent": True, "specular": 0.8}]},
                {"name": "Water Trigger", "layer": "Trigger", "position": [0, -0.3, 0],
                 "components": [
                     {"type": "BoxCollider", "isTrigger": True, "size": [width, 0.3, length]},
                     {"type": "WaterTrigger"}]}]})

    def out_of_bounds(self, x, z, width, length, y=-0.8):
        """Ground outside the course, tagged "Respawn": the ball that lands there is put back.
        The first one of a hole also carries the meadow: the same ground drawn on far past the
        fog's end (no collider), with a round hole inside this box so no pixel is drawn twice,
        so the world meets the sky at the horizon with no edge."""
        ground = {
            "name": self._name("Out Of Bounds"), "tag": "Respawn", "layer": "Ground",
            "position": [x, y - 0.1, z],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [width, 0.2, length]},
                 "color": ROUGH},
                {"type": "BoxCollider", "size": [width, 0.2, length], "material": _material(0.8, 0.6, "Maximum")}]}
        if not any(o.get("tag") == "Respawn" for o in self.course):
            ground["children"] = [
                {"name": "Meadow", "position": [0, 0.1 - 0.01, 0],
                 "components": [{"type": "MeshRenderer",
                                 "mesh": {"kind": "plate", "size": [MEADOW, MEADOW], "thickness": 0.05,
                                          "hole": [0, 0], "holeRadius": min(width, length) / 2 - 0.05},
                                 "color": ROUGH}]}]
        return self._add(ground)

    def windmill(self, x, z, length=1.8, speed=60, direction=1, y=0.0):
        """A bar that turns about its centre on a post, pushing the ball aside."""
        return self._add({
            "name": self._name("Windmill"), "position": [x, y + 0.09, z],
            "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                           {"type": "Qelt.Rotator", "rotationSpeed": speed, "direction": direction,
                            "upVec": [0, 1, 0]}],
            "children": [
                {"name": "Sail", "layer": "Wall",
                 "components": [
                     {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [0.14, 0.16, length]},
                      "color": "#f0c020", "specular": 0.3},
                     {"type": "BoxCollider", "size": [0.14, 0.16, length],
                      "material": _material(0.2, 0.4)}]},
                {"name": "Hub", "position": [0, 0.12, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "cylinder", "radius": 0.12,
                                                                  "height": 0.1}, "color": "#c0392b"}]}]})

    def turnstile(self, x, z, arm=1.0, speed=45, direction=1, y=0.0):
        """A cross of two bars turning about a post: a turnstile in a gap of a wall, open to a
        ball that comes between its arms."""
        mill = self.windmill(x, z, length=arm, speed=speed, direction=direction, y=y)
        sail = mill["children"][0]
        cross = json.loads(json.dumps(sail))
        cross["name"] = "Cross Sail"
        cross["rotation"] = [0, 90, 0]
        mill["children"].insert(1, cross)
        return mill

    def speed_limit(self, max_speed):
        """Caps how fast anything on the hole, the ball included, may go."""
        self._add({"name": "Speed Limit",
                   "components": [{"type": "MaxVelocity", "maxSpeed": max_speed, "limitPlayers": True}]})

    def flowerbed(self, x, z, radius=0.8):
        """Bushes and flowers scattered by a creator around a point (decoration only)."""
        self._add({"name": self._name("Flowerbed"), "position": [x, 0, z], "scale": [radius, radius, radius],
                   "components": [{"type": "Creator", "objectsToSpawn": ["Course/Bush", "Course/Flowers"],
                                   "spawnType": "SPHERE", "zeroYPos": True}]})

    def planter(self, x, z, scale=1.0):
        """A bush set by a creator at one point, at the planter's own scale (decoration only)."""
        self._add({"name": self._name("Planter"), "position": [x, 0, z],
                   "children": [{"name": "Creator", "position": [0, 0, 0], "scale": [scale, scale, scale],
                                 "components": [{"type": "Creator", "objectToSpawn": "Course/Bush",
                                                 "spawnType": "POINT", "useCreatorScale": True}]}]})

    def platform_flowers(self, x, z):
        """Flowers on a computer, a bush on a phone: one creator that picks by platform."""
        self._add({"name": self._name("Border Plant"), "position": [x, 0, z],
                   "components": [{"type": "CreatorEx", "prefab": "Course/Flowers",
                                   "prefabDroid": "Course/Bush", "prefabIOS": "Course/Bush"}]})

    def grove(self, x, z, desktop_only=True):
        """A cluster of trees for large screens (dropped on phones, which draw a single bush in
        its place), to keep the frame rate where the GPU is small."""
        trees = self.decoration(x, z, "tree", 1.2)
        self.course.pop()
        big = {"name": self._name("Grove"), "position": [x, 0, z], "components": [{"type": "DestroyIfMobile"}],
               "children": [dict(trees, position=[0, 0, 0], name="Tree A"),
                            dict(trees, position=[0.9, 0, 0.6], name="Tree B", scale=[0.8, 0.8, 0.8]),
                            dict(trees, position=[-0.7, 0, 0.8], name="Tree C", scale=[0.7, 0.7, 0.7])]}
        small = {"name": self._name("Grove Stand-In"), "position": [x, 0, z], "scale": [1.6, 1.6, 1.6],
                 "components": [{"type": "DestroyNonMobile"}],
                 "children": [{"name": "Bush", "components": [], "layer": "Decoration",
                               "children": [{"name": "Leaves", "position": [0, 0.22, 0], "scale": [1.2, 0.8, 1.0],
                                             "components": [{"type": "MeshRenderer",
                                                             "mesh": {"kind": "sphere", "radius": 0.3,
                                                                      "segments": 10, "rings": 6},
                                                             "color": "#3f9b45"}]}]}]}
        self._add(big)
        self._add(small)

    def cup_guide(self):
        """The editor's guide sphere round the cup (drawn only in the editor)."""
        self._add({"name": "Cup Guide", "components": [{"type": "GizmoDrawHole", "size": 0.6}]})

    def decoration(self, x, z, kind="tree", scale=1.0, yaw=0.0):
        """Scenery that takes no part in play. "tree" and "rock" are the place's own tree and
        rock (a pine in the snow, a palm on the beach); other kinds are named props."""
        kind = {"tree": self.place.tree, "rock": self.place.rock}.get(kind, kind)
        decoration = {"name": self._name("Decoration"), "layer": "Decoration", "position": [x, 0, z],
                      "children": prop(kind, scale)}
        if yaw:
            decoration["rotation"] = [0, yaw, 0]
        return self._add(decoration)

    def scatter_props(self):
        """The place's props set round the course: on a ring of spots just outside the lanes'
        bounding box (never behind the tee, where the aiming view looks from), each kept clear
        of the hole's own decorations."""
        kinds = self.place.scatter
        if not kinds:
            return
        rects = [r for rs in self.floors.values() for r in rs]
        x0, x1 = min(r[0] for r in rects) - 1.6, max(r[1] for r in rects) + 1.6
        z0, z1 = min(r[2] for r in rects) - 1.6, max(r[3] for r in rects) + 1.6
        taken = [tuple(o["position"][0::2]) for o in self.course if o.get("layer") == "Decoration"]
        spots = []
        steps = 10
        for i in range(steps + 1):
            t = i / steps
            spots += [(x0, z0 + (z1 - z0) * t), (x1, z1 - (z1 - z0) * t)]
            spots += [(x0 + (x1 - x0) * t, z1)]
        tz = self.tee[1]
        spots = [p for p in spots if p[1] > tz + 1.0]
        # Spread the picks along the ring: every few spots, in a fixed order per hole.
        stride = max(1, len(spots) // (len(kinds) * 2))
        picked = 0
        for index in range((self.number * 3) % stride, len(spots), stride):
            x, z = spots[index]
            if any(math.hypot(x - px, z - pz) < 1.4 for px, pz in taken):
                continue
            kind = kinds[picked % len(kinds)]
            self.decoration(x, z, kind, 1.0 + 0.1 * ((index + self.number) % 3),
                            yaw=(index * 47 + self.number * 29) % 360)
            taken.append((x, z))
            picked += 1
            if picked >= 2 * len(kinds):
                break

    def gate(self, x0, x1, z, gap_x, gap, depth=0.3, along="x", y=0.0, layer="PaperMache",
             color="#d98bd0"):
        """A narrow gate: a bar across the way from x0 to x1 at z, `depth` thick, leaving a gap
        `gap` wide centred at gap_x (along="z": the bar runs along z at x = z, from x0 to x1)."""
        pieces = [(x0, gap_x - gap / 2), (gap_x + gap / 2, x1)]
        for a, b in pieces:
            if b - a < 0.02:
                continue
            if along == "x":
                self.block((a + b) / 2, z, (b - a, 0.3, depth), y=y, layer=layer, color=color)
            else:
                self.block(z, (a + b) / 2, (depth, 0.3, b - a), y=y, layer=layer, color=color)

    def tunnel(self, x, z, width, length, yaw=0.0, y=0.0, height=0.4, color="#8d8478", roof_width=None):
        """A tunnel the ball rolls through: two side walls and a roof, drawn over a way
        `width` wide and `length` long (yaw 0: running along z). The roof is scenery only, high
        above the ball, so only the side walls take part in play."""
        a = math.radians(yaw)
        along = (math.sin(a), math.cos(a))
        across = (math.cos(a), -math.sin(a))
        for side in (-1, 1):
            cx, cz = x + across[0] * side * width / 2, z + across[1] * side * width / 2
            self.wall(cx - along[0] * length / 2, cz - along[1] * length / 2,
                      cx + along[0] * length / 2, cz + along[1] * length / 2,
                      height=height, thick=0.2, color=color, y=y)
        thick = 0.12
        roof = {"name": self._name("Tunnel Roof"), "layer": "Decoration",
                "position": [x, y + height + thick / 2, z], "rotation": [0, yaw, 0],
                "components": [{"type": "MeshRenderer",
                                "mesh": {"kind": "box", "size": [roof_width or width + 0.5, thick, length]},
                                "color": color, "specular": 0.1}]}
        return self._add(roof)

    def bridge(self, x, z, width, length, yaw=0.0, rail=0.14):
        """A plank bridge across water: a floor strip `width` wide with a low rail on each side
        (yaw 0: running along z). Lay it over a pool made with water()."""
        a = math.radians(yaw)
        along = (math.sin(a), math.cos(a))
        across = (math.cos(a), -math.sin(a))
        if abs(math.sin(a)) < 1e-6 or abs(math.cos(a)) < 1e-6:
            w, l = (width, length) if abs(math.cos(a)) > 0.5 else (length, width)
            self.floors.setdefault(0.0, []).append((x - w / 2, x + w / 2, z - l / 2, z + l / 2))
        self._add({"name": self._name("Bridge"), "layer": "Ground", "position": [x, -0.05, z],
                   "rotation": [0, yaw, 0],
                   "components": [{"type": "MeshRenderer",
                                   "mesh": {"kind": "box", "size": [width, 0.1, length]},
                                   "color": "#b08352", "specular": 0.2}],
                   "children": [
                       {"name": "Plank %d" % i, "position": [0, 0.051, -length / 2 + (i + 0.5) * length / 8],
                        "scale": [width, 0.004, 0.02],
                        "components": [{"type": "MeshRenderer", "mesh": {"kind": "box"}, "color": "#7a5530"}]}
                       for i in range(8)]})
        for side in (-1, 1):
            cx, cz = x + across[0] * side * (width / 2 + 0.04), z + across[1] * side * (width / 2 + 0.04)
            self.wall(cx - along[0] * length / 2, cz - along[1] * length / 2,
                      cx + along[0] * length / 2, cz + along[1] * length / 2,
                      height=rail, thick=0.08, color="#9a6b3c")

    def drop_edge(self, x0, x1, z, y, along="x", side=-1, color="#e8e0c8"):
        """A painted line along the edge of a terrace at height y, where the ball drops to the
        level below, so that the drop reads from the tee (drawn only). along="z": the edge runs
        along z at x = z, from x0 to x1; `side` is the side of the edge the terrace lies on."""
        if along == "x":
            position, size = [(x0 + x1) / 2, y + 0.003, z + side * 0.06], [x1 - x0, 0.006, 0.12]
        else:
            position, size = [z + side * 0.06, y + 0.003, (x0 + x1) / 2], [0.12, 0.006, x1 - x0]
        return self._add({"name": self._name("Drop Edge"), "layer": "Decoration", "position": position,
                          "components": [{"type": "MeshRenderer", "mesh": {"kind": "box", "size": size},
                                          "color": color}]})

    def bank(self, x, z, width, length, height, yaw, y=0.0):
        """A banked turn: a slope across the outside of a corner, rising towards the outer wall
        (yaw: the direction it rises, 0 = towards +z), so that a ball taken fast round the corner
        rides up it and is turned, and a slow one rolls back down onto the line."""
        return self.hill(x, z, width, length, height, yaw=yaw, y=y, friction=0.5, color="#6aa855")

    def paddle_wheel(self, x, z, width, speed=90, yaw=0.0, y=0.0, radius=0.55, paddles=4):
        """A wheel across the way turning about its axle (the way's cross direction): its
        paddles sweep down through the way in turn, so the ball must be timed between them."""
        name = self._name("Paddle Wheel")
        hub = y + radius + 0.06
        blades = []
        for i in range(paddles):
            angle = 360.0 * i / paddles
            rad = math.radians(angle)
            blades.append({"name": "Paddle %d" % i, "layer": "Wall",
                           "position": [0, -math.cos(rad) * radius / 2, -math.sin(rad) * radius / 2],
                           "rotation": [angle, 0, 0],
                           "components": [
                               {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [width - 0.1, radius, 0.08]},
                                "color": "#d35400" if i % 2 else "#f0c020", "specular": 0.3},
                               {"type": "BoxCollider", "size": [width - 0.1, radius, 0.08],
                                "material": _material(0.2, 0.4)}]})
        return self._add({
            "name": name, "position": [x, hub, z], "rotation": [0, yaw, 0],
            "components": [{"type": "Rotate", "rotationObject": "Course/%s/Wheel" % name, "speed": speed}],
            "children": [
                {"name": "Wheel", "components": [{"type": "Rigidbody", "isKinematic": True, "useGravity": False}],
                 "children": blades + [
                     {"name": "Axle", "rotation": [0, 0, 90],
                      "components": [{"type": "MeshRenderer", "mesh": {"kind": "cylinder", "radius": 0.06,
                                                                       "height": width + 0.3},
                                      "color": "#5d4037"}]}]},
                {"name": "Post L", "position": [-width / 2 - 0.15, -hub / 2 + y / 2, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "box", "size": [0.12, hub, 0.16]},
                                 "color": WOOD_DARK}]},
                {"name": "Post R", "position": [width / 2 + 0.15, -hub / 2 + y / 2, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "box", "size": [0.12, hub, 0.16]},
                                 "color": WOOD_DARK}]}]})

    # ---- the floor the ball rolls on ----
    def floor_cells(self):
        """The floor at each height as boxes on one grid through every edge of every piece at
        that height, so that neighbouring boxes meet face to face over whole faces (the physics
        then drops those faces and the ball rolls over the joints as over one surface)."""
        cells = []

        def inside(px, pz, rects):
            return any(r[0] < px < r[1] and r[2] < pz < r[3] for r in rects)

        def material_at(y, px, pz):
            for height, r, material in self.surfaces:
                if height == y and r[0] < px < r[1] and r[2] < pz < r[3]:
                    return material
            return _material(0.5)

        for y, floors in sorted(self.floors.items()):
            openings = self.openings.get(y, [])
            patches = [r for height, r, _ in self.surfaces if height == y]
            xs = sorted({round(v, 4) for r in floors + openings + patches for v in r[0:2]})
            zs = sorted({round(v, 4) for r in floors + openings + patches for v in r[2:4]})
            depth = 0.3 + y
            for i in range(len(xs) - 1):
                for j in range(len(zs) - 1):
                    cx, cz = (xs[i] + xs[i + 1]) / 2, (zs[j] + zs[j + 1]) / 2
                    if inside(cx, cz, floors) and not inside(cx, cz, openings):
                        cells.append({"name": "Cell %g %d %d" % (y, i, j), "layer": "Ground",
                                      "position": [cx, y - depth / 2, cz],
                                      "components": [{"type": "BoxCollider",
                                                      "size": [xs[i + 1] - xs[i], depth, zs[j + 1] - zs[j]],
                                                      "material": material_at(y, cx, cz)}]})
        return {"name": "Floor", "layer": "Ground", "children": cells}

    # ---- surfaces that play differently: patches laid on a floor ----
    def sand(self, x, z, width, length, y=0.0):
        """A patch of sand in the floor: it slows a rolling ball (the floor under it resists
        rolling), so a putt across it must be firmer, and a soft one stops in it."""
        rect = (x - width / 2, x + width / 2, z - length / 2, z + length / 2)
        self.surfaces.append((y, rect, dict(_material(0.9), rollingFriction=SAND_ROLLING)))
        return self._add({"name": self._name("Sand"), "layer": "Decoration", "position": [x, y + 0.004, z],
                          "components": [{"type": "MeshRenderer",
                                          "mesh": {"kind": "box", "size": [width, 0.008, length]},
                                          "color": self.place.sand}]})

    def ice(self, x, z, width, length, y=0.0):
        """A sheet of ice in the floor: nearly no friction, and a ball on it is not slowed down
        at the end of its roll (an area over it, like a slope's), so it runs on across it."""
        rect = (x - width / 2, x + width / 2, z - length / 2, z + length / 2)
        self.surfaces.append((y, rect, _material(0.05)))
        return self._add({"name": self._name("Ice"), "layer": "Decoration", "position": [x, y + 0.004, z],
                          "components": [{"type": "MeshRenderer",
                                          "mesh": {"kind": "box", "size": [width, 0.008, length]},
                                          "color": "#cfe9f6", "specular": 0.8}],
                          "children": [
                              {"name": "Ice Area", "layer": "Trigger", "position": [0, 0.3, 0],
                               "components": [
                                   {"type": "BoxCollider", "isTrigger": True, "size": [width, 0.6, length]},
                                   {"type": "HillTrigger", "hillPhysXMat": _material(0.05)}]}]})

    def ramp(self, x, z, width, length, height, yaw=0.0, y=0.0, color="#57934a"):
        """A slope from height y up to y + height along its length (yaw 0: rising towards +z),
        joining two floor levels."""
        return self._add({
            "name": self._name("Ramp"), "layer": "Ground",
            "position": [x, y + height / 2, z], "rotation": [0, yaw, 0],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "ramp", "size": [width, height, length]},
                 "color": color, "texture": "Textures/Lawn"},
                {"type": "MeshCollider", "material": _material(0.5)}],
            # A slope area like a hill's: the ball keeps rolling (no slow-down damping) while on
            # it, so it rolls back down a ramp it could not climb and gathers speed going down.
            "children": [
                {"name": "Slope Area", "layer": "Trigger", "position": [0, 0.3, 0],
                 "components": [
                     {"type": "BoxCollider", "isTrigger": True, "size": [width, height + 0.6, length]},
                     {"type": "HillTrigger", "hillPhysXMat": _material(0.5)}]}]})

    def via(self, *points):
        """The route the ball takes from the tee to the cup, for holes that turn corners."""
        self.route.extend(points)

    def route_points(self):
        return {"name": "Route", "children": [
            {"name": "Point %d" % i, "position": [px, 0, pz]} for i, (px, pz) in enumerate(self.route)]}

    # ---- the scene ----
    def scene(self):
        tx, tz = self.tee
        spawn_y = self.tee_y + BALL_RADIUS + 0.02
        cup = self.cup or (0, 0, 10)
        objects = [
            {"name": "Main Camera", "tag": "MainCamera", "position": [tx + 4, 5, tz - 6],
             "rotation": [30, -30, 0],
             "components": [
                 {"type": "Camera", "fieldOfView": 55, "nearClip": 0.05, "farClip": 300},
                 {"type": "AimCamera", "cameraOffset": [0, 1.5, -2.1], "targetOffset": [0, 0.15, 1.8],
                  "rotateTowardsTime": 1.0},
                 {"type": "InitCamera", "cameraOffset": [5.0, 4.2, 5.0], "spinSpeed": 12},
                 {"type": "BirdsEyeCamera", "cameraOffset": [0, 9, 0]},
                 {"type": "RollCamera", "zOffset": 2.2, "yOffset": 0.8},
                 {"type": "WaterCamera", "cameraOffset": [2, 2, 2]}]
                + ([{"type": "Constraint", "constraintY": True, "yAxis": [self.camera_floor, 60]}]
                   if self.camera_floor is not None else [])},
            {"name": "Music", "components": [{"type": "Qelt.Music", "musicClip": "synth:music_course"}]},
            {"name": "Sun", "rotation": list(self.place.sun["rotation"]),
             "components": [{"type": "Light", "color": list(self.place.sun["color"]),
                             "intensity": self.place.sun["intensity"]}]},
            {"name": "Sky", "components": [dict({"type": "Sky"}, **self.place.sky)]},
            {"name": "Course", "children": [self.repainted(o) for o in self.course]
             + [self.floor_cells(), self.route_points()]},
            {"name": "Score Board", "components": [{"type": "PlayerScores"}]},
            {"name": "Flag Creator", "components": [{"type": "FlagCreator", "flagPrefab": "Course/Flag"}]},
            # Space writes a picture of the screen into the data folder.
            {"name": "Screenshots", "components": [{"type": "TakeScreenshot"}]},
            {"name": "Match",
             "components": [{"type": "NetworkManager", "spawnPoints": ["Match/Spawn 0", "Match/Spawn 1"],
                             "TimeToWaitForPlayer": 10,
                             "endRaceGUIs": ["Match/Canvas/Board/Card/Row 1", "Match/Canvas/Board/Card/Row 2"],
                             "onlineNextLevelText": "Match/Canvas/Board/Card/NextLevelText"}],
             "children": [
                 {"name": "Spawn 0", "tag": "SpawnPoint", "position": [tx, spawn_y, tz],
                  "rotation": [0, self.tee_yaw, 0]},
                 {"name": "Spawn 1", "tag": "SpawnPoint", "position": [tx + 0.4, spawn_y, tz],
                  "rotation": [0, self.tee_yaw, 0]},
                 {"name": "Game", "tag": "Game",
                  "components": [
                      {"type": "GameScript", "maxNomStrokes": self.strokes, "ambientColor": self.ambient,
                       "NextLevelText": "Match/Canvas/Score Panel/Card/Next/NextLevelText",
                       "big10AC": "synth:failed_hole", "falloutAC": "synth:splash", "winAC": "synth:win",
                       "levelUpPanel": "Match/Canvas/Score Panel",
                       "scoresPanel": "Match/Canvas/Board", "CountDown": "Match/Canvas/Waiting",
                       "singlePlayerScoreText": "Match/Canvas/Score Panel/Card/Total"},
                      {"type": "AudioSource"}, {"type": "Qelt.AudioVolume"}]},
                 hole_canvas(self)]},
        ]
        return {"objects": objects}

    def repainted(self, obj):
        """The object with the base colours of its drawn parts in the place's colours; props
        (the "Decoration" layer) keep their own."""
        if obj.get("layer") == "Decoration":
            return obj
        out = dict(obj)
        if "components" in obj:
            out["components"] = [dict(c, color=self.place.recolour(c["color"])) if "color" in c else c
                                 for c in obj["components"]]
        if "children" in obj:
            out["children"] = [self.repainted(child) for child in obj["children"]]
        return out

    def write(self):
        self.scatter_props()
        path = os.path.join(CONTENT, "scenes", "hole_%02d.json" % self.number)
        with open(path, "w") as out:
            json.dump(self.scene(), out, indent=1)
            out.write("\n")
        return path


def hole_canvas(hole):
    """The hole's panels: intro with the start button, play, pause and score."""
    from panels import canvas
    return canvas(hole)

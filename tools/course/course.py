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

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")

WOOD = "#8a5a32"
WOOD_DARK = "#5e3c20"
WOOD_CAP = "#a9794a"   # the rail along the top of a wall
GRASS = "#3a7a30"
GREEN = "#44893a"
SAND = "#e8d49a"
WATER = [0.18, 0.5, 0.85, 0.72]
ROUGH = "#5d7f45"
CUP_INSIDE = "#3b3f38"  # the cup's inside reads as a shadowed hole; its rim ring is white

BALL_RADIUS = 0.1
CUP_RADIUS = 0.25   # 2.5 ball diameters across, as on a real course
CUP_OPENING = 0.34  # side of the square opening the ball falls through, inside the cup's circle


def _material(friction=0.5, bounce=0.0, combine="Average"):
    return {"dynamicFriction": friction, "staticFriction": friction, "bounciness": bounce,
            "bounceCombine": combine}


class Hole:
    def __init__(self, number, strokes, title="", ambient=(0.33, 0.35, 0.42, 1.0),
                 sky=None, tee=(0.0, 0.0), tee_yaw=0.0, par=None):
        self.number = number          # hole number; the scene index is number + 1
        self.strokes = strokes        # stroke limit
        self.par = par or max(2, min(4, strokes // 2))  # strokes a good player needs
        self.title = title
        self.ambient = list(ambient)
        self.sky = sky
        self.tee = tee
        self.tee_yaw = tee_yaw
        self.course = []              # objects under "Course"
        self.floors = {}              # height -> [(x0, x1, z0, z1)] of the floor at that height
        self.openings = {}            # height -> [(x0, x1, z0, z1)] left open in it (the cup)
        self.route = []               # (x, z) points the ball follows from the tee to the cup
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
        """Ground outside the course, tagged "Respawn": the ball that lands there is put back."""
        return self._add({
            "name": self._name("Out Of Bounds"), "tag": "Respawn", "layer": "Ground",
            "position": [x, y - 0.1, z],
            "components": [
                {"type": "MeshRenderer", "mesh": {"kind": "box", "size": [width, 0.2, length]},
                 "color": ROUGH},
                {"type": "BoxCollider", "size": [width, 0.2, length], "material": _material(0.8, 0.6, "Maximum")}]})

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

    def speed_limit(self, max_speed):
        """Caps how fast anything on the hole, the ball included, may go."""
        self._add({"name": "Speed Limit",
                   "components": [{"type": "MaxVelocity", "maxSpeed": max_speed, "limitPlayers": True}]})

    def flowerbed(self, x, z, radius=0.8):
        """Bushes and flowers scattered by a creator around a point (decoration only)."""
        self._add({"name": self._name("Flowerbed"), "position": [x, 0, z], "scale": [radius, radius, radius],
                   "components": [{"type": "Creator", "objectsToSpawn": ["Course/Bush", "Course/Flowers"],
                                   "spawnType": "SPHERE", "zeroYPos": True}]})

    def decoration(self, x, z, kind="tree", scale=1.0):
        """Scenery that takes no part in play."""
        parts = []
        if kind == "tree":
            parts = [
                {"name": "Trunk", "position": [0, 0.5 * scale, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "cylinder", "radius": 0.08 * scale,
                                                                  "height": 1.0 * scale}, "color": "#6d4c2f"}]},
                {"name": "Crown", "position": [0, 1.3 * scale, 0],
                 "components": [{"type": "MeshRenderer", "mesh": {"kind": "sphere", "radius": 0.55 * scale},
                                 "color": "#2e7d32"}]}]
        elif kind == "rock":
            parts = [{"name": "Stone", "position": [0, 0.15 * scale, 0], "scale": [1.3, 0.7, 1.0],
                      "components": [{"type": "MeshRenderer", "mesh": {"kind": "sphere", "radius": 0.3 * scale,
                                                                       "segments": 8, "rings": 5},
                                      "color": "#9e9e9e"}]}]
        return self._add({"name": self._name("Decoration"), "layer": "Decoration", "position": [x, 0, z],
                          "children": parts})

    # ---- the floor the ball rolls on ----
    def floor_cells(self):
        """The floor at each height as boxes on one grid through every edge of every piece at
        that height, so that neighbouring boxes meet face to face over whole faces (the physics
        then drops those faces and the ball rolls over the joints as over one surface)."""
        cells = []

        def inside(px, pz, rects):
            return any(r[0] < px < r[1] and r[2] < pz < r[3] for r in rects)

        for y, floors in sorted(self.floors.items()):
            openings = self.openings.get(y, [])
            xs = sorted({round(v, 4) for r in floors + openings for v in r[0:2]})
            zs = sorted({round(v, 4) for r in floors + openings for v in r[2:4]})
            depth = 0.3 + y
            for i in range(len(xs) - 1):
                for j in range(len(zs) - 1):
                    cx, cz = (xs[i] + xs[i + 1]) / 2, (zs[j] + zs[j + 1]) / 2
                    if inside(cx, cz, floors) and not inside(cx, cz, openings):
                        cells.append({"name": "Cell %g %d %d" % (y, i, j), "layer": "Ground",
                                      "position": [cx, y - depth / 2, cz],
                                      "components": [{"type": "BoxCollider",
                                                      "size": [xs[i + 1] - xs[i], depth, zs[j + 1] - zs[j]],
                                                      "material": _material(0.5)}]})
        return {"name": "Floor", "layer": "Ground", "children": cells}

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
        spawn_y = BALL_RADIUS + 0.02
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
                 {"type": "WaterCamera", "cameraOffset": [2, 2, 2]}]},
            {"name": "Music", "components": [{"type": "Qelt.Music", "musicClip": "synth:music_course"}]},
            {"name": "Sun", "rotation": [52, -35, 0],
             "components": [{"type": "Light", "color": [1.0, 0.95, 0.85, 1.0], "intensity": 1.25}]},
            {"name": "Course", "children": self.course + [self.floor_cells(), self.route_points()]},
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

    def write(self):
        path = os.path.join(CONTENT, "scenes", "hole_%02d.json" % self.number)
        with open(path, "w") as out:
            json.dump(self.scene(), out, indent=1)
            out.write("\n")
        return path


def hole_canvas(hole):
    """The hole's panels: intro with the start button, play, pause and score."""
    from panels import canvas
    return canvas(hole)

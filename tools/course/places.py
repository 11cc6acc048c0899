"""The course's places: five settings the 23 holes are laid out in, each with its own lawn,
borders, obstacles, ground round the course, sky, sun and props.

A hole is described once in holes.py with the course's base colours (course.py's GRASS, WOOD,
...); its place repaints those colours when the scene is written, so a hole can move from one
place to another without being described again. Props are built here from the engine's
meshes (box, sphere, cylinder, cone) and take no part in play.
"""

import math


def _hex(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(round(c * 255)))) for c in rgb)


def _rgb(colour):
    if isinstance(colour, (list, tuple)):
        return tuple(colour[:3])
    return tuple(int(colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def _luma(rgb):
    return 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]


def _greenish(rgb):
    r, g, b = rgb
    return g > r * 1.15 and g > b * 1.15


class Place:
    def __init__(self, key, name, lawn, rough, wood, rail, trim, block, deflector, water, sky, sun,
                 ambient, tree, rock, scatter, sand="#cfb274", base_lawn="#3a7a30"):
        self.key = key
        self.name = name          # shown on each hole's intro card
        self.lawn = lawn          # the fairway's colour; greens and terraces keep their shade of it
        self.rough = rough        # the ground round the course, to the horizon
        self.wood = wood          # border walls, bridges: the base wood colours map to these
        self.rail = rail
        self.trim = trim
        self.block = block        # obstacle blocks and gates
        self.deflector = deflector
        self.water = water
        self.sky = sky            # zenith, horizon, ground, sunGlow, fogStart, fogEnd
        self.sun = sun            # rotation, colour, intensity
        self.ambient = ambient
        self.tree = tree          # what a hole's "tree" decoration is here
        self.rock = rock          # and its "rock"
        self.scatter = scatter    # props set round the course, in turn
        self.sand = sand          # the colour of a sand patch here
        self._base_lawn = _rgb(base_lawn)

    # ---- the base colours, repainted ----
    def recolour(self, colour):
        if colour is None:
            return colour
        alpha = list(colour[3:]) if isinstance(colour, list) and len(colour) == 4 else None
        rgb = _rgb(colour)
        mapped = BASE_MAP.get(_hex(rgb))
        if mapped is not None:
            out = _rgb(getattr(self, mapped[0]))
            out = tuple(c * mapped[1] for c in out)
        elif _greenish(rgb):
            # Lawns: the place's lawn at the piece's own lightness, so terraces, hills and the
            # green still stand apart from the fairway.
            lawn = _rgb(self.lawn)
            scale = _luma(rgb) / _luma(self._base_lawn)
            out = tuple(min(1.0, c * scale) for c in lawn)
        else:
            return colour
        if alpha is not None:
            return [round(c, 3) for c in out] + alpha
        return _hex(out)


# Base colours of course.py and holes.py -> (the place's colour it becomes, brightness factor).
BASE_MAP = {
    "#8a5a32": ("wood", 1.0), "#5e3c20": ("trim", 1.0), "#a9794a": ("rail", 1.0),
    "#9a6b3c": ("wood", 1.08), "#b08352": ("rail", 0.95), "#7a5530": ("trim", 1.2),
    "#5d7f45": ("rough", 1.0),
    "#d98bd0": ("block", 1.0), "#c27ba0": ("block", 0.88), "#b0a4a0": ("block", 0.8),
    "#e0a030": ("deflector", 1.0),
    "#2e80d9": ("water", 1.0),
}


# ---- props: drawn only, on the "Decoration" layer ----

def _part(name, mesh, colour, position, scale=None, rotation=None, lit=True, specular=0.0):
    part = {"name": name, "position": list(position),
            "components": [{"type": "MeshRenderer", "mesh": mesh, "color": colour}]}
    if scale:
        part["scale"] = list(scale)
    if rotation:
        part["rotation"] = list(rotation)
    if not lit:
        part["components"][0]["lit"] = False
    if specular:
        part["components"][0]["specular"] = specular
    return part


def _round_tree(s, crown="#2e7d32", trunk="#6d4c2f"):
    return [_part("Trunk", {"kind": "cylinder", "radius": 0.08 * s, "height": 1.0 * s}, trunk, (0, 0.5 * s, 0)),
            _part("Crown", {"kind": "sphere", "radius": 0.55 * s}, crown, (0, 1.3 * s, 0))]


def _pine(s, snow=True):
    parts = [_part("Trunk", {"kind": "cylinder", "radius": 0.07 * s, "height": 0.5 * s, "segments": 8},
                   "#5a3d26", (0, 0.25 * s, 0))]
    for i, (radius, height, y) in enumerate([(0.62, 0.9, 0.75), (0.48, 0.8, 1.2), (0.32, 0.7, 1.6)]):
        parts.append(_part("Tier %d" % i, {"kind": "cone", "radius": radius * s, "height": height * s, "segments": 9},
                           "#24553a", (0, y * s, 0)))
    if snow:
        parts.append(_part("Snow", {"kind": "cone", "radius": 0.2 * s, "height": 0.34 * s, "segments": 9},
                           "#f4f8fb", (0, 1.86 * s, 0)))
    return parts


def _snowman(s):
    return [_part("Base", {"kind": "sphere", "radius": 0.36 * s, "segments": 14, "rings": 8}, "#f4f7fa", (0, 0.3 * s, 0)),
            _part("Body", {"kind": "sphere", "radius": 0.26 * s, "segments": 14, "rings": 8}, "#f4f7fa", (0, 0.78 * s, 0)),
            _part("Head", {"kind": "sphere", "radius": 0.18 * s, "segments": 12, "rings": 8}, "#f4f7fa", (0, 1.14 * s, 0)),
            _part("Nose", {"kind": "cone", "radius": 0.035 * s, "height": 0.2 * s, "segments": 6}, "#f07c1e",
                  (0, 1.15 * s, -0.24 * s), rotation=(-90, 0, 0)),
            _part("Hat", {"kind": "cylinder", "radius": 0.13 * s, "height": 0.2 * s, "segments": 12}, "#23232b",
                  (0, 1.38 * s, 0)),
            _part("Scarf", {"kind": "cylinder", "radius": 0.2 * s, "height": 0.06 * s, "segments": 12}, "#c0392b",
                  (0, 0.98 * s, 0))]


def _cypress(s):
    return [_part("Trunk", {"kind": "cylinder", "radius": 0.06 * s, "height": 0.4 * s, "segments": 8}, "#5a3d26",
                  (0, 0.2 * s, 0)),
            _part("Crown", {"kind": "sphere", "radius": 0.34 * s, "segments": 10, "rings": 8}, "#2f5a2c",
                  (0, 1.15 * s, 0), scale=(1, 2.6, 1))]


def _column(s):
    stone = "#d8d0c0"
    return [_part("Plinth", {"kind": "box", "size": [0.5 * s, 0.18 * s, 0.5 * s]}, "#b8ae9c", (0, 0.09 * s, 0)),
            _part("Shaft", {"kind": "cylinder", "radius": 0.16 * s, "height": 1.5 * s, "segments": 12}, stone,
                  (0, 0.93 * s, 0), specular=0.1),
            _part("Capital", {"kind": "box", "size": [0.46 * s, 0.14 * s, 0.46 * s]}, "#b8ae9c", (0, 1.75 * s, 0))]


def _urn(s):
    return [_part("Foot", {"kind": "cylinder", "radius": 0.16 * s, "height": 0.16 * s, "segments": 12}, "#9c5a3a",
                  (0, 0.08 * s, 0)),
            _part("Bowl", {"kind": "sphere", "radius": 0.3 * s, "segments": 12, "rings": 8}, "#b8683f",
                  (0, 0.38 * s, 0), scale=(1, 0.8, 1)),
            _part("Plant", {"kind": "sphere", "radius": 0.3 * s, "segments": 10, "rings": 6}, "#3f8f45",
                  (0, 0.68 * s, 0), scale=(1, 0.7, 1))]


def _palm(s):
    parts = []
    # A trunk that leans and bends, in segments, and a crown of fronds.
    x, y, lean = 0.0, 0.0, 0.0
    for i in range(5):
        lean += 5
        dx = math.sin(math.radians(lean)) * 0.42 * s
        dy = math.cos(math.radians(lean)) * 0.42 * s
        parts.append(_part("Trunk %d" % i, {"kind": "cylinder", "radius": (0.09 - 0.008 * i) * s, "height": 0.46 * s,
                                            "segments": 8},
                           "#9c7a4e" if i % 2 else "#8a6a42", (x + dx / 2, y + dy / 2, 0), rotation=(0, 0, -lean)))
        x += dx
        y += dy
    for i in range(6):
        yaw = i * 60
        a = math.radians(yaw)
        parts.append(_part("Frond %d" % i, {"kind": "box", "size": [0.2 * s, 0.03 * s, 0.9 * s]}, "#3f9a3a",
                           (x + math.sin(a) * 0.38 * s, y - 0.08 * s, math.cos(a) * 0.38 * s), rotation=(22, yaw, 0)))
    parts.append(_part("Coconuts", {"kind": "sphere", "radius": 0.1 * s, "segments": 8, "rings": 5}, "#6b4a2a",
                       (x, y - 0.05 * s, 0)))
    return parts


def _parasol(s, colour="#e8553e"):
    return [_part("Pole", {"kind": "cylinder", "radius": 0.03 * s, "height": 1.5 * s, "segments": 8}, "#f2efe6",
                  (0, 0.75 * s, 0)),
            _part("Canopy", {"kind": "cone", "radius": 0.8 * s, "height": 0.32 * s, "segments": 8}, colour,
                  (0, 1.55 * s, 0)),
            _part("Tip", {"kind": "sphere", "radius": 0.05 * s, "segments": 8, "rings": 4}, "#f2efe6",
                  (0, 1.73 * s, 0))]


def _deckchair(s, colour="#3d8fd6"):
    return [_part("Seat", {"kind": "box", "size": [0.5 * s, 0.05 * s, 0.8 * s]}, colour, (0, 0.32 * s, 0),
                  rotation=(-25, 0, 0)),
            _part("Frame L", {"kind": "box", "size": [0.04 * s, 0.4 * s, 0.04 * s]}, "#c9a66b", (-0.23 * s, 0.2 * s, 0.2 * s)),
            _part("Frame R", {"kind": "box", "size": [0.04 * s, 0.4 * s, 0.04 * s]}, "#c9a66b", (0.23 * s, 0.2 * s, 0.2 * s))]


def _shell_rock(s):
    return [_part("Stone", {"kind": "sphere", "radius": 0.3 * s, "segments": 8, "rings": 5}, "#b7a48a",
                  (0, 0.12 * s, 0), scale=(1.4, 0.6, 1.0))]


def _rock(s, colour="#9e9e9e"):
    return [_part("Stone", {"kind": "sphere", "radius": 0.3 * s, "segments": 8, "rings": 5}, colour,
                  (0, 0.15 * s, 0), scale=(1.3, 0.7, 1.0))]


def _snow_rock(s):
    return _rock(s, "#aab4bc") + [_part("Snow", {"kind": "sphere", "radius": 0.28 * s, "segments": 8, "rings": 5},
                                        "#f4f8fb", (0, 0.22 * s, 0), scale=(1.25, 0.35, 0.95))]


def _lantern(s):
    # The lamp is drawn unlit in a warm colour, so it glows against the evening sky.
    return [_part("Post", {"kind": "cylinder", "radius": 0.04 * s, "height": 1.5 * s, "segments": 8}, "#2a2a30",
                  (0, 0.75 * s, 0), specular=0.3),
            _part("Lamp", {"kind": "box", "size": [0.2 * s, 0.26 * s, 0.2 * s]}, "#ffd27a", (0, 1.62 * s, 0), lit=False),
            _part("Roof", {"kind": "cone", "radius": 0.2 * s, "height": 0.16 * s, "segments": 4}, "#2a2a30",
                  (0, 1.83 * s, 0), rotation=(0, 45, 0)),
            _part("Glow", {"kind": "sphere", "radius": 0.18 * s, "segments": 10, "rings": 6}, [1.0, 0.8, 0.45, 0.25],
                  (0, 1.62 * s, 0), lit=False)]


def _evening_tree(s):
    return _round_tree(s, crown="#24512e", trunk="#4a3524")


PROPS = {
    "tree": _round_tree, "rock": _rock, "pine": _pine, "snowman": _snowman, "snow rock": _snow_rock,
    "cypress": _cypress, "column": _column, "urn": _urn, "palm": _palm, "parasol": _parasol,
    "deckchair": _deckchair, "shell rock": _shell_rock, "lantern": _lantern, "evening tree": _evening_tree,
}


def prop(kind, scale):
    """The parts of a prop of that kind; a transparent part (a lantern's glow) is marked."""
    parts = PROPS[kind](scale)
    for part in parts:
        renderer = part["components"][0]
        if isinstance(renderer["color"], list) and len(renderer["color"]) == 4 and renderer["color"][3] < 1:
            renderer["transparent"] = True
    return parts


GARDEN = Place(
    "garden", "The Rose Garden", lawn="#3a7a30", rough="#5d7f45", wood="#8a5a32", rail="#a9794a", trim="#5e3c20",
    block="#d98bd0", deflector="#e0a030", water=[0.18, 0.5, 0.85],
    sky={"zenith": "#4d8ceb", "horizon": "#c7e0f7", "ground": "#75946b", "sunGlow": 0.35, "fogStart": 25, "fogEnd": 75},
    sun={"rotation": [52, -35, 0], "color": [1.0, 0.95, 0.85, 1.0], "intensity": 1.25},
    ambient=[0.42, 0.45, 0.52, 1.0], tree="tree", rock="rock", scatter=[])

FROST = Place(
    "frost", "Frost Hollow", lawn="#6a9a74", rough="#dfe7ee", wood="#eef2f5", rail="#7aa7c7", trim="#4a6a85",
    block="#8fc4e8", deflector="#5b8fd6", water=[0.32, 0.52, 0.66],
    sky={"zenith": "#7d98bf", "horizon": "#e6edf3", "ground": "#e4ebf0", "sunGlow": 0.22, "fogStart": 18,
         "fogEnd": 62},
    sun={"rotation": [38, -20, 0], "color": [0.92, 0.95, 1.0, 1.0], "intensity": 1.05},
    ambient=[0.52, 0.58, 0.68, 1.0], tree="pine", rock="snow rock", scatter=["pine", "snowman", "pine", "snow rock"])

COURT = Place(
    "court", "The Stone Court", lawn="#4c8a3a", rough="#968c7c", wood="#a39d90", rail="#cfc8b8", trim="#6f6a60",
    block="#c0683a", deflector="#d9a441", water=[0.2, 0.55, 0.6],
    sky={"zenith": "#3c6fc0", "horizon": "#e3d6bf", "ground": "#968c7c", "sunGlow": 0.45, "fogStart": 25,
         "fogEnd": 80},
    sun={"rotation": [48, -120, 0], "color": [1.0, 0.9, 0.76, 1.0], "intensity": 1.3},
    ambient=[0.46, 0.43, 0.41, 1.0], tree="cypress", rock="urn", scatter=["column", "urn", "column", "cypress"])

COVE = Place(
    "cove", "Sandy Cove", lawn="#468a36", rough="#cdb57e", wood="#c9a66b", rail="#e8d3a8", trim="#8a6c44",
    block="#f07860", deflector="#22b5b0", water=[0.1, 0.62, 0.78],
    sky={"zenith": "#1f7ad6", "horizon": "#b4e6f5", "ground": "#cdb57e", "sunGlow": 0.4, "fogStart": 28,
         "fogEnd": 85},
    sun={"rotation": [60, -30, 0], "color": [1.0, 0.97, 0.9, 1.0], "intensity": 1.25},
    ambient=[0.46, 0.49, 0.53, 1.0], tree="palm", rock="shell rock", scatter=["parasol", "palm", "deckchair", "palm"])

LANTERN = Place(
    "lantern", "Lantern Walk", lawn="#347a42", rough="#2d4a33", wood="#3a4a6a", rail="#c9a24a", trim="#1f2840",
    block="#9a63d1", deflector="#f0a040", water=[0.16, 0.28, 0.5],
    sky={"zenith": "#1a1f4d", "horizon": "#f08c58", "ground": "#2d4a33", "sunGlow": 0.9, "fogStart": 20,
         "fogEnd": 70},
    sun={"rotation": [22, -70, 0], "color": [1.0, 0.66, 0.42, 1.0], "intensity": 1.15},
    ambient=[0.44, 0.38, 0.54, 1.0], tree="evening tree", rock="rock", scatter=["lantern", "lantern", "lantern", "lantern"])

# Which holes lie in which place, in the order the course is played.
LAYOUT = [(range(1, 6), GARDEN), (range(6, 10), FROST), (range(10, 15), COURT), (range(15, 20), COVE),
          (range(20, 24), LANTERN)]


def place_of(number):
    for holes, place in LAYOUT:
        if number in holes:
            return place
    return GARDEN

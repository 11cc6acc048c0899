"""The game's build list, content/build.json: its scenes in order, and how many of them are holes.

The game counts its holes from the same file (a hole is a scene after the menus), so the tools
that lay out one row, card or picture per hole take the count from here and a new hole is added
in one place: its scene and its line in the build list.
"""

import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
BUILD_LIST = os.path.join(ROOT, "content", "build.json")


def scene_paths():
    """The scenes of the build list, as the file names them ("scenes/hole_01.json", ...)."""
    with open(BUILD_LIST) as f:
        return json.load(f)["scenes"]


def hole_count():
    """The number of holes: the scenes named hole_NN."""
    return sum(1 for path in scene_paths() if os.path.basename(path).startswith("hole_"))

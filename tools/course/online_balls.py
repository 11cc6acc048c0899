"""Writes the networked ball templates (resources/Online/<name>.json) from the local ones.

Every ball the shop offers has a local template under resources/Offline; its networked twin is
the same ball with a ball synchroniser (NetworkPlayer) added. The ball controller stays
switched off in both: the match flow switches on the copy of the player's own ball only.
Run after changing a local ball template:

    python3 tools/course/online_balls.py
"""

import json
import os

RESOURCES = os.path.join(os.path.dirname(__file__), "..", "..", "content", "resources")


def online_template(local):
    ball = json.loads(json.dumps(local))
    ball["components"] = [c for c in ball["components"] if c.get("type") != "NetworkPlayer"]
    ball["components"].append({"type": "NetworkPlayer"})
    return ball


def main():
    source = os.path.join(RESOURCES, "Offline")
    target = os.path.join(RESOURCES, "Online")
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(source, name)) as f:
            local = json.load(f)
        with open(os.path.join(target, name), "w") as out:
            json.dump(online_template(local), out, indent=2)
            out.write("\n")


if __name__ == "__main__":
    main()

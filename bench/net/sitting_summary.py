#!/usr/bin/env python3
"""The table of a sitting (sitting.sh): for each server, each figure over the rounds as
min / median / max.

    sitting_summary.py OUT WHAT...

Reads OUT/roundN-WHAT/results.jsonl (the pass rule's lines of merge.js). Figures per run:
rooms held (the largest passing step, ramp or refine), p99 and server CPU at the 100-room step,
and server CPU per relayed message at the largest passing step (a relayed message is one state
in and its copy out: 2 x 60 states a second per room).
"""
import json
import pathlib
import re
import statistics
import sys


def runs(out, what):
    for path in sorted(out.glob(f"round*-{what}/results.jsonl"), key=lambda p: int(re.search(r"round(\d+)", str(p)).group(1))):
        steps = [json.loads(line) for line in path.read_text().splitlines() if line.strip()]
        if steps:
            yield steps


def figures(steps):
    passing = [s for s in steps if s.get("pass")]
    best = max(passing, key=lambda s: s["rooms"]) if passing else None
    at100 = next((s for s in steps if s["rooms"] == 100), None)
    return {
        "rooms": best["rooms"] if best else 0,
        "p99_100": at100["p99_ms"] if at100 else None,
        "cpu_100": at100["server_cpu_pct"] if at100 else None,
        "us_per_msg": (best["server_cpu_pct"] / 100.0) / (120.0 * best["rooms"]) * 1e6 if best else None,
    }


def spread(values, digits):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    fmt = f"{{:.{digits}f}}"
    return " / ".join(fmt.format(v) for v in (min(values), statistics.median(values), max(values)))


def main():
    out = pathlib.Path(sys.argv[1])
    rows = []
    for what in sys.argv[2:]:
        per_run = [figures(steps) for steps in runs(out, what)]
        if not per_run:
            continue
        rows.append((what, len(per_run), per_run))
    print("| server | runs | rooms held (min / median / max) | p99 at 100 rooms, ms | server CPU at 100 rooms, % | CPU per relayed message at the largest passing step, us |")
    print("|---|---|---|---|---|---|")
    for what, n, per_run in rows:
        print(f"| {what} | {n} | {spread([f['rooms'] for f in per_run], 0)} | {spread([f['p99_100'] for f in per_run], 3)} "
              f"| {spread([f['cpu_100'] for f in per_run], 1)} | {spread([f['us_per_msg'] for f in per_run], 2)} |")
    print()
    print("Per round (rooms held; p99 ms and CPU % at 100 rooms):")
    for what, n, per_run in rows:
        cells = ", ".join(f"{f['rooms']} ({f['p99_100'] if f['p99_100'] is None else round(f['p99_100'], 3)}; {f['cpu_100']})" for f in per_run)
        print(f"- {what}: {cells}")


if __name__ == "__main__":
    main()

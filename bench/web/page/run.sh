#!/usr/bin/env bash
# The browser build's figures in one sitting (RESULTS.md beside this file has the method):
#   - a first visit, RUNS times: bytes as served, navigation to first frame, to the menu;
#   - the heaviest hole's aim view at 1280x720, RUNS times alternating: the browser (headless
#     Chromium, WebGL 2 through ANGLE on Mesa's llvmpipe) and the native game (course_bench
#     --window in an Xvfb window, the same llvmpipe), each on the same CORES with
#     LP_NUM_THREADS=2, vsync and frame limits off, SECONDS of frames.
# Needs the release and web presets built (scripts/web builds both) and Xvfb.
# Usage: bench/web/page/run.sh [runs] [seconds]    (CORES=9,10 by default: cores 11-14 are kept
# for the room server's benchmarks and the CI timing)
set -euo pipefail
cd "$(dirname "$0")/../../.."
runs=${1:-3}
span=${2:-10}
cores=${CORES:-9,10}
export NODE_PATH=/usr/share/nodejs LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy
bench=build/release/bench/course/course_bench
[ -x "$bench" ] || { echo "run.sh: build the release preset first ($bench)" >&2; exit 1; }
[ -f build/web/site/index.html ] || { echo "run.sh: build the web preset first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "run.sh: needs Xvfb" >&2; exit 1; }

# The heaviest hole, as course_bench picks it: the hole file with the most bytes.
heaviest=$(ls -S content/scenes/hole_*.json | head -1 | sed 's/.*hole_0*\([0-9]*\)\.json/\1/')
scene=$((heaviest + 1))

work=$(mktemp -d /tmp/putt-webbench-XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x720x24 -br -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"

echo "sitting: $(date -u +%FT%TZ), main $(git rev-parse --short HEAD), cores $cores, hole $heaviest (scene $scene), load $(cut -d' ' -f1 /proc/loadavg)"
for run in $(seq "$runs"); do
  echo "first visit $run: $(taskset -c "$cores" node bench/web/page/page_bench.mjs first)"
done
for run in $(seq "$runs"); do
  native=$(taskset -c "$cores" "$bench" content 1 --window "$span" | grep "window aim view" || true)
  echo "native $run: $native (load $(cut -d' ' -f1 /proc/loadavg))"
  echo "browser $run: $(taskset -c "$cores" node bench/web/page/page_bench.mjs fps --scene "$scene" --seconds "$span") (load $(cut -d' ' -f1 /proc/loadavg))"
done

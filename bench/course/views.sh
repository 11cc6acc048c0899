#!/usr/bin/env bash
# Three views of a hole beside the peer's (intro, aim, a roll), for judging the look side by
# side: ours from `putt --offscreen` on the heaviest hole (scene 16, hole 15) playing its
# replay, the peer (Debian's neverputt, installed by hand, a benchmark peer only) on its hole
# 13 in an Xvfb window driven with xdotool, as window.sh reaches it. Both at 1280x720.
#
# Usage: bench/course/views.sh [build dir] [out.png]
set -euo pipefail
build=$(realpath "${1:-build/release}")
out=$(realpath -m "${2:-docs/views_beside_peer.png}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(realpath "$here/../..")
peer=/usr/games/neverputt
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "views.sh: needs $tool" >&2; exit 1; }
done
[ -x "$peer" ] || { echo "views.sh: needs the peer ($peer): apt-get install neverputt" >&2; exit 1; }

work=$(mktemp -d /tmp/putt-views-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/ours" "$work/peer" "$work/data"

# Ours at the default level ("Medium"): the hole's replay, offscreen. Intro: the fly-over
# before Start; aim: behind the ball on the tee; roll: the first putt on its way.
"$build/apps/putt/putt" --offscreen --width 1280 --height 720 --scene 16 --fixed-dt 0.0166667 --seconds 4.6 \
  --data-dir "$work/data" --input "$root/content/input/hole_15.txt" \
  --screenshot-at "0.4:$work/ours/intro.png" --screenshot-at "2.8:$work/ours/aim.png" \
  --screenshot-at "4.4:$work/ours/roll.png" >/dev/null 2>&1

# The peer, on its own X screen.
Xvfb -displayfd 3 -screen 0 1280x720x24 -br -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
home="$work/home"
mkdir -p "$home/.neverball"
printf 'fullscreen 0\nwidth 1280\nheight 720\nvsync 0\naniso 0\nmultisample 0\nsound_volume 0\nmusic_volume 0\n' \
  >"$home/.neverball/neverballrc"
holes=/usr/share/games/neverball/holes-putt.txt
{ head -2 "$holes"; grep 13_choose "$holes"; grep 13_choose "$holes"; } >"$home/.neverball/holes-putt.txt"
HOME="$home" SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 "$peer" >/dev/null 2>&1 &
pids+=($!)
sleep 4
xdotool mousemove 640 360 click 1; sleep 1.5   # Play
xdotool mousemove 266 160 click 1; sleep 1.5   # the first course
xdotool mousemove 443 375 click 1; sleep 2.5   # one player: the hole's intro
python3 "$here/xwatch.py" grab "$work/peer/intro.png"
xdotool click 1; sleep 3                        # the aim view
python3 "$here/xwatch.py" grab "$work/peer/aim.png"
xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; sleep 1.2   # a putt
python3 "$here/xwatch.py" grab "$work/peer/roll.png"

mkdir -p "$(dirname "$out")"
python3 "$root/tools/docs/beside_peer.py" --ours "$work/ours" --peer "$work/peer" --out "$out"

#!/usr/bin/env bash
# The course in a real X window, beside a peer mini-golf game in the same sitting.
#
# Both run on an Xvfb screen of 1280x720 on Mesa's software renderer with two threads, the
# process on two cores (LP_NUM_THREADS=2, taskset), vsync off:
#   - ours: course_bench --window: the heaviest hole's aim view at the given quality level;
#   - the peer (Debian's neverputt, installed by hand: apt-get install neverputt; it is a
#     benchmark peer only, nothing of the game uses it): its hole 13 of the first course
#     ("13_choose"), reached with xdotool, with "fps 1", "stats 1", "vsync 0", windowed
#     1280x720, anisotropic filtering off (the ANISO variable sets another level; the peer's
#     key is "aniso": one it does not know is dropped without a word and its default of 8
#     stands, which draws at a quarter of the frame rate);
#   - start to the first frame of each, seen on the screen; peak memory (VmHWM) of each.
# Runs alternate ours and the peer's RUNS times, SECONDS of measuring each; the machine's
# load average is printed beside every run, since colleagues' builds share the cores.
# SHOTS=DIR keeps a screenshot of each game's measured view there. XCORES pins the X server
# (which copies every presented frame) to cores of its own; unpinned it lands wherever the
# machine has room, which on a busy machine is a core shared with someone's build.
#
# Usage: bench/course/window.sh [build dir] [quality level] [runs] [seconds]
set -euo pipefail
build=$(realpath "${1:-build/release}")
quality=${2:-1}
runs=${3:-6}
span=${4:-20}
here=$(cd "$(dirname "$0")" && pwd)
content=$(realpath "$here/../../content")
cores=${CORES:-0,1}
aniso=${ANISO:-0}
peer=/usr/games/neverputt
for tool in Xvfb xdotool python3 taskset; do
  command -v "$tool" >/dev/null || { echo "window.sh: needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/putt-window-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a display number the server picks itself.
xpin=()
[ -n "${XCORES:-}" ] && xpin=(taskset -c "$XCORES")
"${xpin[@]}" Xvfb -displayfd 3 -screen 0 1280x720x24 -br -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "window.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
export LP_NUM_THREADS=2
export SDL_AUDIODRIVER=dummy  # neither game needs a sound card here

# The peer's settings and a course whose first hole is its hole 13, in a home of its own.
home="$work/home"
mkdir -p "$home/.neverball"
cat >"$home/.neverball/neverballrc" <<RC
fullscreen 0
width 1280
height 720
vsync 0
fps 1
stats 1
aniso $aniso
multisample 0
sound_volume 0
music_volume 0
RC
if [ -x "$peer" ]; then
  holes=/usr/share/games/neverball/holes-putt.txt
  { head -2 "$holes"; grep 13_choose "$holes"; grep 13_choose "$holes"; } >"$home/.neverball/holes-putt.txt"
fi

load() { cut -d' ' -f1 /proc/loadavg; }
peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# What is resident now, split as the kernel counts it: the heap and other private memory,
# mapped files (libraries, the program), shared memory (the X server's image of the window).
split_mb() {
  awk '/^RssAnon/ { a = $2 } /^RssFile/ { f = $2 } /^RssShmem/ { s = $2 }
       END { printf "%.1f anonymous, %.1f files, %.1f shared", a / 1024, f / 1024, s / 1024 }' "/proc/$1/status"
}

ours_run() {
  taskset -c "$cores" "$build/bench/course/course_bench" "$content" "$quality" --window "$span" &
  local pid=$!
  sleep "$((span / 2 + 4))"
  python3 "$here/xwatch.py" grab "${SHOTS:-$work}/ours_aim.png"
  wait "$pid"
}

peer_run() {
  # The peer prints one line a second with stats on: frames in that second, ms a frame.
  HOME="$home" SDL_AUDIODRIVER=dummy taskset -c "$cores" stdbuf -oL "$peer" >"$work/peer.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  sleep 4
  xdotool mousemove 640 360 click 1; sleep 1.5   # Play
  xdotool mousemove 266 160 click 1; sleep 1.5   # the first course
  xdotool mousemove 443 375 click 1; sleep 2.5   # one player
  xdotool click 1; sleep 3                        # past the hole's title: the aim view
  python3 "$here/xwatch.py" grab "${SHOTS:-$work}/peer_aim.png"
  local from
  from=$(wc -l <"$work/peer.log")
  sleep "$span"
  local mem split
  mem=$(peak_mb "$pid")
  split=$(split_mb "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  # The peer writes its settings back as it quits: what it really drew with.
  awk '$1 == "aniso" { print "peer anisotropic filtering as it ran: " $2 }' "$home/.neverball/neverballrc"
  tail -n +"$((from + 2))" "$work/peer.log" | awk -v mem="$mem" -v resident="$split" '
    $1 ~ /^[0-9]+$/ && NF == 2 { frames += $1; n += 1 }
    END { if (n == 0) { print "peer: no stats lines"; exit 1 }
          printf "peer aim view: %d frames in %d s: %.1f fps\npeer peak memory: %s MB (resident at the end: %s)\n", frames, n, frames / n, mem, resident }'
}

echo "window benchmark on $DISPLAY, cores $cores, X server on cores ${XCORES:-any}, quality level $quality, $runs runs of $span s, peer anisotropic $aniso"
ours_fps=()
peer_fps=()
ours_mem=()
peer_mem=()
for run in $(seq "$runs"); do
  echo "--- run $run, load average $(load)"
  out=$(ours_run)
  echo "$out"
  ours_fps+=("$(sed -n 's/^window aim view: .*: \([0-9.]*\) fps.*/\1/p' <<<"$out")")
  ours_mem+=("$(sed -n 's/^window peak memory: \([0-9.]*\) MB.*/\1/p' <<<"$out")")
  if [ -x "$peer" ]; then
    out=$(peer_run)
    echo "$out"
    peer_fps+=("$(sed -n 's/^peer aim view: .*: \([0-9.]*\) fps/\1/p' <<<"$out")")
    peer_mem+=("$(sed -n 's/^peer peak memory: \([0-9.]*\) MB.*/\1/p' <<<"$out")")
  fi
done

echo "--- start to the first frame on screen, load average $(load)"
for run in 1 2 3; do
  ours=$(python3 "$here/xwatch.py" first-frame taskset -c "$cores" "$build/apps/putt/putt" --scene 24 \
           --data-dir "$work/data")
  line="ours $ours s"
  if [ -x "$peer" ]; then
    theirs=$(HOME="$home" SDL_AUDIODRIVER=dummy python3 "$here/xwatch.py" first-frame taskset -c "$cores" "$peer")
    line="$line, peer $theirs s"
  fi
  echo "$line"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "--- summary"
echo "ours: median $(median "${ours_fps[@]}") fps over ${ours_fps[*]}"
if [ ${#peer_fps[@]} -gt 0 ]; then
  echo "peer: median $(median "${peer_fps[@]}") fps over ${peer_fps[*]}"
  awk -v a="$(median "${ours_fps[@]}")" -v b="$(median "${peer_fps[@]}")" 'BEGIN { printf "ratio ours / peer: %.2f\n", a / b }'
fi
echo "ours: median peak memory $(median "${ours_mem[@]}") MB over ${ours_mem[*]}"
if [ ${#peer_mem[@]} -gt 0 ]; then
  echo "peer: median peak memory $(median "${peer_mem[@]}") MB over ${peer_mem[*]}"
  awk -v a="$(median "${ours_mem[@]}")" -v b="$(median "${peer_mem[@]}")" 'BEGIN { printf "peak memory ours / peer: %.2f\n", a / b }'
fi

#!/usr/bin/env bash
# One sitting of the room server's benchmarks: rounds in which the peer room server, ours (the
# stream port), the bare relay and our WebSocket listener each run the same ramp in turn, on the
# same cores, then a table of every figure over the rounds (min / median / max).
#
#   bench/net/sitting.sh --build DIR --harness DIR --cores LIST [--rounds 3] [--out DIR]
#        [--what "peer ours bare ws"] [--also NAME=BUILD ...] [--ramp-args "..."] [--steps "..."] [--refine 3]
#
# --build: a release build with putt-rooms, net_load_gen and net_bare_relay. --harness: a copy of
# bench-peers/colyseus with `npm ci` done. --cores: the server on the first, generators on the
# rest (the peer's bots too, by peer_ramp.sh). --also NAME=BUILD adds a run of another build's
# putt-rooms (its own net_load_gen) to every round, e.g. the build before a change. Each run
# writes its usual outputs under OUT/roundN-WHAT/; the summary goes to OUT/summary.md.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD="" HARNESS="" CORES="" ROUNDS=3 OUT=/tmp/sitting-$(date +%Y%m%d-%H%M%S) WHAT="peer ours bare ws" RAMP_ARGS="" STEPS="" REFINE=3
ALSO=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --harness) HARNESS=$2; shift 2 ;;
    --cores) CORES=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --what) WHAT=$2; shift 2 ;;
    --also) ALSO+=("$2"); shift 2 ;;
    --ramp-args) RAMP_ARGS=$2; shift 2 ;;
    --steps) STEPS=$2; shift 2 ;;
    --refine) REFINE=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$BUILD" ] && [ -n "$HARNESS" ] && [ -n "$CORES" ] || { echo "need --build, --harness and --cores" >&2; exit 2; }
mkdir -p "$OUT"
STEP_ARGS=(--refine "$REFINE")
[ -n "$STEPS" ] && STEP_ARGS+=(--steps "$STEPS")
for a in "${ALSO[@]}"; do WHAT="$WHAT ${a%%=*}"; done
also_build() { local a; for a in "${ALSO[@]}"; do [ "${a%%=*}" = "$1" ] && echo "${a#*=}"; done; }
{
  echo "sitting: $(date -u +%Y-%m-%dT%H:%M:%SZ), cores $CORES, rounds $ROUNDS, order: $WHAT"
  echo "kernel: $(uname -r); cpu: $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo); nproc $(nproc)"
  echo "build: $BUILD ($(git -C "$HERE" rev-parse --short HEAD 2>/dev/null))"
} | tee "$OUT/meta.txt"

port=7600
for ((r = 1; r <= ROUNDS; r++)); do
  for w in $WHAT; do
    dir="$OUT/round$r-$w"
    port=$((port + 20))
    echo "round $r, $w: load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S)" | tee -a "$OUT/meta.txt"
    case "$w" in
      peer) "$HERE/peer_ramp.sh" --harness "$HARNESS" --cores "$CORES" --port "$port" --out "$dir" "${STEP_ARGS[@]}" > "$dir.log" 2>&1 ;;
      ours) "$HERE/ramp.sh" --build "$BUILD" --harness "$HARNESS" --cores "$CORES" --port "$port" --out "$dir" "${STEP_ARGS[@]}" $RAMP_ARGS > "$dir.log" 2>&1 ;;
      bare) "$HERE/ramp.sh" --build "$BUILD" --harness "$HARNESS" --cores "$CORES" --port "$port" --bare --out "$dir" "${STEP_ARGS[@]}" $RAMP_ARGS > "$dir.log" 2>&1 ;;
      ws) "$HERE/ramp.sh" --build "$BUILD" --harness "$HARNESS" --cores "$CORES" --port "$port" --websocket --out "$dir" "${STEP_ARGS[@]}" $RAMP_ARGS > "$dir.log" 2>&1 ;;
      *) other=$(also_build "$w")
         [ -n "$other" ] || { echo "no build for $w" >&2; exit 2; }
         "$HERE/ramp.sh" --build "$other" --harness "$HARNESS" --cores "$CORES" --port "$port" --out "$dir" "${STEP_ARGS[@]}" $RAMP_ARGS > "$dir.log" 2>&1 ;;
    esac
    grep -E "rooms \(" "$dir.log" | sed "s/^/  /" | tee -a "$OUT/meta.txt"
  done
done
python3 "$HERE/sitting_summary.py" "$OUT" $WHAT | tee "$OUT/summary.md"

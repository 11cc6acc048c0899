#!/usr/bin/env bash
# Soak run of the room server: putt-rooms on a free port with the default options, driven by
# net_soak_driver through churn, idle connections, floods, fan-out and stream-port spraying in turn, while a bystander pair measures its calls
# through the server. Prints one line per interval (server memory, rooms, players, bystander
# p50/p99) and a summary; the whole output is kept under bench/net/runs/ too.
#   soak.sh [--build DIR] [--minutes N] [--phase-seconds S] [--interval S]
#           [--server-cpus LIST] [--driver-cpus LIST] [--bystander-cpu N]
# The cpu options pin the server, the driver (attackers) and the bystander's thread (taskset
# lists), so that on a shared machine each runs on cores of its own.
# Pass: memory flat, rooms and players back to the bystander's after each phase, bystander
# p99 under 5 ms throughout.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$HERE/../../build/release
MINUTES=30 PHASE=60 INTERVAL=10
SERVER_CPUS="" DRIVER_CPUS="" BYSTANDER_CPU=-1
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --minutes) MINUTES=$2; shift 2 ;;
    --phase-seconds) PHASE=$2; shift 2 ;;
    --interval) INTERVAL=$2; shift 2 ;;
    --server-cpus) SERVER_CPUS=$2; shift 2 ;;
    --driver-cpus) DRIVER_CPUS=$2; shift 2 ;;
    --bystander-cpu) BYSTANDER_CPU=$2; shift 2 ;;
    *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
SERVER_BIN=$BUILD/apps/putt-rooms/putt-rooms
DRIVER_BIN=$BUILD/bench/net/net_soak_driver
[ -x "$SERVER_BIN" ] && [ -x "$DRIVER_BIN" ] || { echo "soak.sh: build putt-rooms and net_soak_driver first ($BUILD)" >&2; exit 2; }
OUT=$(mktemp -d /tmp/putt-soak-XXXXXX)
LOG=$OUT/server.log
SERVER_PIN=() DRIVER_PIN=()
[ -z "$SERVER_CPUS" ] || SERVER_PIN=(taskset -c "$SERVER_CPUS")
[ -z "$DRIVER_CPUS" ] || DRIVER_PIN=(taskset -c "$DRIVER_CPUS")
# The default options, as a server is shipped (the cap on connections per address included).
"${SERVER_PIN[@]}" "$SERVER_BIN" --listen 127.0.0.1:0 --log "$LOG" > "$OUT/server.out" 2>&1 &
SPID=$!
trap 'kill "$SPID" 2>/dev/null || true; wait "$SPID" 2>/dev/null || true' EXIT
PORT=""
for _ in $(seq 100); do
  PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$LOG" 2>/dev/null | head -n 1 || true)
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "soak.sh: the server did not start" >&2; cat "$OUT/server.out" >&2; exit 1; }
STREAM_PORT=$(sed -n 's/.*streams on port \([0-9]*\).*/\1/p' "$LOG" | head -n 1)
echo "soak: $(uptime)" | tee "$OUT/soak.txt"
echo "soak: putt-rooms pid $SPID on port $PORT for $MINUTES min, phases of $PHASE s; output in $OUT"
"${DRIVER_PIN[@]}" "$DRIVER_BIN" --server "127.0.0.1:$PORT" --stream-port "${STREAM_PORT:-0}" --bystander-cpu "$BYSTANDER_CPU" --server-pid "$SPID" --server-log "$LOG" --minutes "$MINUTES" \
  --phase-seconds "$PHASE" --interval "$INTERVAL" | tee -a "$OUT/soak.txt"
echo "soak: $(uptime)" | tee -a "$OUT/soak.txt"
mkdir -p "$HERE/runs"
cp "$OUT/soak.txt" "$HERE/runs/soak-$(date +%Y%m%d-%H%M%S).txt"

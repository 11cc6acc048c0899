#!/usr/bin/env bash
# The peer harness's ramp (bench-peers/colyseus/run.sh) on the cores of a sitting: its run.sh
# pins the server to core 0 and the bots to cores 1..nproc-1; this makes a copy of it beside the
# original with only those two placements changed, and runs it with the other arguments as given.
#
#   bench/net/peer_ramp.sh --harness DIR --cores LIST [run.sh options ...]
#
# LIST (e.g. "11-14" or "11,12"): the server on its first core, the bots on the rest, round
# robin, as ramp.sh places ours. DIR is a copy of bench-peers/colyseus with `npm ci` done.
set -eu
HARNESS="" CORE_LIST=""
while [ $# -gt 0 ]; do
  case "$1" in
    --harness) HARNESS=$2; shift 2 ;;
    --cores) CORE_LIST=$2; shift 2 ;;
    *) break ;;
  esac
done
[ -f "$HARNESS/run.sh" ] && [ -n "$CORE_LIST" ] || { echo "need --harness DIR and --cores LIST" >&2; exit 2; }
CORES=()
IFS=, read -r -a PARTS <<< "$CORE_LIST"
for part in "${PARTS[@]}"; do
  lo=${part%-*} hi=${part#*-}
  for ((c = lo; c <= hi; c++)); do CORES+=("$c"); done
done
[ ${#CORES[@]} -ge 2 ] || { echo "--cores needs a server core and at least one bot core" >&2; exit 2; }
SERVER_CORE=${CORES[0]}
BOT_LIST="${CORES[*]:1}"
sed -e "s/taskset -c 0 node server.js/taskset -c $SERVER_CORE node server.js/" \
    -e "s/BOT_CORES=\$(seq 1 \$((NPROC - 1)) | tr '\\\\n' ' ')/BOT_CORES=\"$BOT_LIST\"/" \
    "$HARNESS/run.sh" > "$HARNESS/run-cores.sh"
grep -q "taskset -c $SERVER_CORE node server.js" "$HARNESS/run-cores.sh" && grep -q "BOT_CORES=\"$BOT_LIST\"" "$HARNESS/run-cores.sh" \
  || { echo "run.sh has changed: its core placements were not found" >&2; exit 2; }
chmod +x "$HARNESS/run-cores.sh"
exec "$HARNESS/run-cores.sh" "$@"

#!/usr/bin/env bash
# The room server's ramp, measured the way the peer harness measures its server: rooms of 2
# clients at 60 Hz each, server pinned to ONE core, load generators on the other cores (at most
# 50 rooms per process), 5 s warm-up + 15 s measure per step, stop at the first failing step,
# then bisect. The pass rule and the table come from the harness's merge.js, unchanged.
#
#   bench/net/ramp.sh --build DIR --harness DIR [--port 5055] [--stream-port PORT+500|-1] [--workers 1] [--hosts 4] [--hz 60] [--warmup 5]
#        [--seconds 15] [--steps "25 50 100 ..."] [--payload 44] [--rooms-per-proc 50]
#        [--refine 3] [--wire-rooms 100|0] [--budget 600] [--out DIR] [--server-args "..."] [--nice N]
#        [--processes N] [--directory] [--redis-port 6390] [--cores LIST] [--redis-core C]
#        [--cpu-cap PCT] [--cap-period-us 4000] [--gen-args "..."] [--websocket] [--bare]
#        [--packing peer|spread]
#
# DIR of --build holds apps/putt-rooms/putt-rooms and bench/net/net_load_gen; --harness is a
# copy of bench-peers/colyseus (for merge.js). Every process started here is stopped by PID.
# --cores LIST (e.g. "8-14", or "8,9,12-14") is the set of cores this run may use (default:
# every core); the server cores are taken from its start and the generators get the rest.
# --nice N (e.g. -10) runs the server and the generators at that priority, so that other work on
# a shared machine cannot take the server's core; run the peer's run.sh under the same nice.
# Each step also records the kernel's UDP receive-buffer drops (RcvbufErrors) during the step.
# --stream-port is the server's port for state streams (-1: streams over ENet, as before it had one).
# --workers N runs putt-rooms --workers N on cores 0..N-1 (generator k talks to worker k mod N,
# which places rooms evenly), generators on the cores left; the CPU in the pass rule is then the
# average over the N server cores, and the wire pass is skipped.
#
# --processes N runs N putt-rooms processes on ports PORT .. PORT+N-1 (stream ports from the
# --stream-port on), process k pinned to the k-th core of --cores, all behind one lobby
# directory: a redis-server started here on --redis-port (no persistence), pinned to the last
# core (it shares it with a generator: after the rooms are made it only sees each process's
# registration twice a second); --directory gives one process the directory too. Generators
# run on the cores after the servers'. Each room's creator connects to
# process (pair mod N) and its partner to process (pair + 1 mod N), so with N > 1 every partner
# is redirected to the creator's process. A step's server CPU is the busiest process's; after
# each step every process's directory line (joins, round trips, p50 / p99 of its directory
# calls) goes to meta.txt.
# --redis-core C pins redis-server to core C and keeps the generators off it (C may be one of
# --cores, or any other core), so that a join's time at the directory is the directory's own.
#
# --cpu-cap PCT caps every server process at the same share of one core with the cgroup v1 cpu
# controller (run as root; a group of its own per process under /sys/fs/cgroup/cpu, removed at
# the end): cpu.cfs_quota_us = PCT % of cpu.cfs_period_us (--cap-period-us; the quota cannot
# be under 1 000 us, so 25 % needs a period of at least 4 000 us). Each process stays pinned to
# a core of its own. The point is a capacity that the generators can feed for every process
# count: with N capped processes the generators need only N times what one capped process can
# take. A step's server CPU in the pass rule is then the busiest process's share of its cap
# (85 % of the cap passes), and meta.txt adds each group's throttled periods during the step.
# --websocket measures the WebSocket listener instead (on PORT+600, worker k on PORT+600+k): the
# generators connect to ws://127.0.0.1:PORT+600 and their states travel as WebSocket messages;
# the wire pass captures that TCP port (counted by bench/web/ws_wire.py).
# --bare measures the limit line instead of the server: bench/net's net_bare_relay (recvmmsg a
# batch, sendmmsg each datagram to its pair, nothing else) on the server core, driven by the same
# generators in their --bare mode (one plain UDP socket per client, the same schedule, payload and
# measurement); no wire pass.
# --packing is how the rooms of a step are spread over generator processes: "peer" (the default)
# packs them as the peer harness's run.sh does, one process per --rooms-per-proc rooms but never
# more processes than generator cores; "spread" starts one process per --rooms-per-proc rooms
# however many that makes (the packing of the sittings before 2027-01-04).
# --gen-args "..." is added to every generator's command line (e.g. "--spin": generators that
# never sleep, so that the wake-ups of sleeping receivers, which a sender pays on loopback, do
# not make the servers' CPU depend on how the rooms are spread over generators).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD="" HARNESS="" PORT=5055 SPORT="" WORKERS=1 HOSTS=4 HZ=60 WARMUP=5 SECS=15 PAYLOAD=44 ROOMS_PER_PROC=50 REFINE=3 WIRE_ROOMS=100
STEPS="25 50 100 200 400 800 1600 3200 6400"
OUT=/tmp/bench-putt-rooms-$(date +%Y%m%d-%H%M%S)
WEBSOCKET=0 BARE=0 PACKING=peer
BUDGET_S=600 SERVER_ARGS="" NICE=0 PROCS=1 DIRECTORY=0 REDIS_PORT=6390 CORE_LIST="" REDIS_CORE_ARG="" CPU_CAP="" CAP_PERIOD_US=4000 GEN_ARGS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --harness) HARNESS=$2; shift 2 ;;
    --port) PORT=$2; shift 2 ;;
    --stream-port) SPORT=$2; shift 2 ;;
    --workers) WORKERS=$2; shift 2 ;;
    --hosts) HOSTS=$2; shift 2 ;;
    --hz) HZ=$2; shift 2 ;;
    --warmup) WARMUP=$2; shift 2 ;;
    --seconds) SECS=$2; shift 2 ;;
    --steps) STEPS=$2; shift 2 ;;
    --payload) PAYLOAD=$2; shift 2 ;;
    --rooms-per-proc) ROOMS_PER_PROC=$2; shift 2 ;;
    --refine) REFINE=$2; shift 2 ;;
    --wire-rooms) WIRE_ROOMS=$2; shift 2 ;;
    --budget) BUDGET_S=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --server-args) SERVER_ARGS=$2; shift 2 ;;
    --nice) NICE=$2; shift 2 ;;
    --processes) PROCS=$2; DIRECTORY=1; shift 2 ;;
    --directory) DIRECTORY=1; shift ;;
    --redis-port) REDIS_PORT=$2; shift 2 ;;
    --cores) CORE_LIST=$2; shift 2 ;;
    --redis-core) REDIS_CORE_ARG=$2; shift 2 ;;
    --cpu-cap) CPU_CAP=$2; shift 2 ;;
    --cap-period-us) CAP_PERIOD_US=$2; shift 2 ;;
    --gen-args) GEN_ARGS=$2; shift 2 ;;
    --websocket) WEBSOCKET=1; shift ;;
    --bare) BARE=1; shift ;;
    --packing) PACKING=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$SPORT" ] || SPORT=$((PORT + 500))
WSPORT=$((PORT + 600))
WS_SERVER_ARGS="" GEN_PORT=$PORT
if [ "$WEBSOCKET" -eq 1 ]; then
  [ "$DIRECTORY" -eq 0 ] || { echo "--websocket with one process (or --workers) only" >&2; exit 2; }
  WS_SERVER_ARGS="--websocket 127.0.0.1:$WSPORT" GEN_PORT=$WSPORT GEN_ARGS="$GEN_ARGS --websocket"
fi
case "$PACKING" in peer|spread) ;; *) echo "--packing peer or spread" >&2; exit 2 ;; esac
if [ "$BARE" -eq 1 ]; then
  [ "$DIRECTORY" -eq 0 ] && [ "$WORKERS" -eq 1 ] && [ "$WEBSOCKET" -eq 0 ] || { echo "--bare with one relay process only" >&2; exit 2; }
  GEN_ARGS="$GEN_ARGS --bare" WIRE_ROOMS=0
fi
[ "$WORKERS" -gt 1 ] && WIRE_ROOMS=0
[ "$DIRECTORY" -eq 1 ] && WIRE_ROOMS=0 WORKERS=1
PORT_LIST=$(seq -s, "$PORT" $((PORT + PROCS - 1)))
SERVER_BIN=$BUILD/apps/putt-rooms/putt-rooms
# Builds from before the cap on silent connections have no option for it (nor the need).
SILENT_ARG="--max-silent-connections 100000"
"$SERVER_BIN" --help 2>/dev/null | grep -q -- --max-silent-connections || SILENT_ARG=""
[ "$BARE" -eq 1 ] && SERVER_BIN=$BUILD/bench/net/net_bare_relay
BOT_BIN=$BUILD/bench/net/net_load_gen
[ -x "$SERVER_BIN" ] && [ -x "$BOT_BIN" ] || { echo "need --build DIR with putt-rooms and net_load_gen built" >&2; exit 2; }
[ -f "$HARNESS/merge.js" ] || { echo "need --harness DIR holding merge.js" >&2; exit 2; }
mkdir -p "$OUT"

NPROC=$(nproc)
CLK_TCK=$(getconf CLK_TCK)
[ -n "$CORE_LIST" ] || CORE_LIST="0-$((NPROC - 1))"
CORES=()
IFS=, read -r -a CORE_PARTS <<< "$CORE_LIST"
for part in "${CORE_PARTS[@]}"; do
  lo=${part%-*} hi=${part#*-}
  for ((c = lo; c <= hi; c++)); do CORES+=("$c"); done
done
NSERVER=$(( DIRECTORY == 1 ? PROCS : WORKERS ))
[ ${#CORES[@]} -gt "$NSERVER" ] || { echo "--cores $CORE_LIST leaves no core for the generators" >&2; exit 2; }
SERVER_CORES=("${CORES[@]:0:$NSERVER}")
BOT_CORES=("${CORES[@]:$NSERVER}")
REDIS_CORE=${CORES[$((${#CORES[@]} - 1))]}
if [ -n "$REDIS_CORE_ARG" ]; then
  REDIS_CORE=$REDIS_CORE_ARG
  kept=(); for c in "${BOT_CORES[@]}"; do [ "$c" != "$REDIS_CORE" ] && kept+=("$c"); done; BOT_CORES=("${kept[@]}")
  for c in "${SERVER_CORES[@]}"; do [ "$c" != "$REDIS_CORE" ] || { echo "--redis-core $REDIS_CORE is a server core" >&2; exit 2; }; done
fi
NBOT=${#BOT_CORES[@]}
[ "$NBOT" -gt 0 ] || { echo "--cores $CORE_LIST leaves no core for the generators" >&2; exit 2; }
SERVER_CORE_LIST=$(IFS=,; echo "${SERVER_CORES[*]}")
T_RUN0=$(date +%s)

PIDS=()
track() { PIDS+=("$1"); }
untrack() { local n=(); for q in "${PIDS[@]}"; do [ "$q" != "$1" ] && n+=("$q"); done; PIDS=("${n[@]}"); }
alive() { local st; st=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1); [ -n "$st" ] && [ "$st" != "Z" ]; }
stop_pid() {
  local p=$1 g=${2:-50} i=0
  if alive "$p"; then
    kill -TERM "$p" 2>/dev/null
    while alive "$p" && [ $i -lt "$g" ]; do sleep 0.1; i=$((i + 1)); done
    alive "$p" && kill -KILL "$p" 2>/dev/null
  fi
  wait "$p" 2>/dev/null
  untrack "$p"
}
# The capped servers' cgroups (--cpu-cap), one per server process, made here and removed at the end.
CAP_GROUPS=()
if [ -n "$CPU_CAP" ]; then
  [ "$WORKERS" -eq 1 ] || { echo "--cpu-cap caps single-threaded server processes; not with --workers" >&2; exit 2; }
  CAP_QUOTA_US=$(awk -v c="$CPU_CAP" -v p="$CAP_PERIOD_US" 'BEGIN { if (c > 0 && c <= 100) printf "%d", c * p / 100; else print 0 }')
  [ "$CAP_QUOTA_US" -ge 1000 ] || { echo "--cpu-cap $CPU_CAP of a --cap-period-us $CAP_PERIOD_US period is under the kernel's 1000 us quota" >&2; exit 2; }
  [ -w /sys/fs/cgroup/cpu/cgroup.procs ] || { echo "--cpu-cap needs the cgroup v1 cpu controller at /sys/fs/cgroup/cpu, writable (root)" >&2; exit 2; }
  for ((k = 0; k < NSERVER; k++)); do
    g=/sys/fs/cgroup/cpu/putt-ramp-$$-$k
    mkdir "$g" && echo "$CAP_PERIOD_US" > "$g/cpu.cfs_period_us" && echo "$CAP_QUOTA_US" > "$g/cpu.cfs_quota_us" \
      || { echo "cannot make the cgroup $g" >&2; exit 2; }
    CAP_GROUPS+=("$g")
  done
fi
# Runs "$@" inside cgroup $1 (when capping): the process joins the group before it execs, so
# every thread it starts is in it; its PID stays the one the caller tracks.
in_group() {
  local g=$1; shift
  if [ -n "$g" ]; then exec sh -c 'echo $$ > "$0/cgroup.procs" && exec "$@"' "$g" "$@"; else exec "$@"; fi
}
throttled() { # GROUP -> "periods throttled-periods throttled-ms" so far
  awk '$1 == "nr_periods" {p = $2} $1 == "nr_throttled" {t = $2} $1 == "throttled_time" {ms = $2 / 1e6} END { printf "%d %d %.0f", p, t, ms }' "$1/cpu.stat"
}
cleanup() {
  for p in "${PIDS[@]}"; do stop_pid "$p" 20; done
  for g in "${CAP_GROUPS[@]}"; do rmdir "$g" 2>/dev/null || echo "cgroup $g left behind" >&2; done
}
trap cleanup EXIT
trap 'echo interrupted >&2; exit 130' INT TERM
udp_rcvbuf_errors() { awk '$1 == "Udp:" && $2 ~ /^[0-9]/ {print $6}' /proc/net/snmp; }
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

SPID="" SPIDS=() SLOGS=() RPID=""
start_redis() {
  [ -n "$RPID" ] && alive "$RPID" && return 0
  nice -n "$NICE" taskset -c "$REDIS_CORE" redis-server --port "$REDIS_PORT" --bind 127.0.0.1 --save '' --appendonly no \
    --loglevel warning > "$OUT/redis.log" 2>&1 &
  RPID=$!; track "$RPID"
  local i=0
  while [ $i -lt 100 ]; do
    redis-cli -p "$REDIS_PORT" ping > /dev/null 2>&1 && return 0
    sleep 0.1; i=$((i + 1))
  done
  echo "redis-server did not start: $(cat "$OUT/redis.log")" >&2
  return 1
}
# N processes behind the directory.
start_processes() {
  local log=$1 i k
  start_redis || return 1
  SPIDS=() SLOGS=()
  for ((k = 0; k < PROCS; k++)); do
    # shellcheck disable=SC2086
    ( in_group "${CAP_GROUPS[$k]:-}" nice -n "$NICE" taskset -c "${SERVER_CORES[$k]}" "$SERVER_BIN" --listen "127.0.0.1:$((PORT + k))" --stream-port "$((SPORT + k))" \
      --hosts "$HOSTS" --max-players 16000 --max-rooms 10000 --max-connections-per-address 0 $SILENT_ARG \
      --directory "redis://127.0.0.1:$REDIS_PORT" \
      $SERVER_ARGS ) > "$log.$k" 2>&1 &
    SPIDS+=($!); SLOGS+=("$log.$k"); track "$!"
  done
  SPID=${SPIDS[0]}
  for ((k = 0; k < PROCS; k++)); do
    i=0
    while ! grep -q listening "${SLOGS[$k]}" 2>/dev/null; do
      alive "${SPIDS[$k]}" && [ $i -lt 100 ] || { echo "server did not start: $(cat "${SLOGS[$k]}")" >&2; return 1; }
      sleep 0.1; i=$((i + 1))
    done
  done
  return 0
}
# The directory's cost as each process saw it so far (its status line, on SIGUSR1).
directory_report() {
  [ "$DIRECTORY" -eq 1 ] || return 0
  local k
  for ((k = 0; k < PROCS; k++)); do kill -USR1 "${SPIDS[$k]}" 2>/dev/null; done
  sleep 0.3
  for ((k = 0; k < PROCS; k++)); do
    echo "  process $k: $(grep -o 'directory .*' "${SLOGS[$k]}" | tail -n 1)"
  done
}
start_server() {
  local log=$1 i=0
  [ "$DIRECTORY" -eq 1 ] && { start_processes "$log"; return $?; }
  if [ "$BARE" -eq 1 ]; then
    ( in_group "${CAP_GROUPS[0]:-}" nice -n "$NICE" taskset -c "$SERVER_CORE_LIST" "$SERVER_BIN" --port "$PORT" ) > "$log" 2>&1 &
  else
  # shellcheck disable=SC2086
  ( in_group "${CAP_GROUPS[0]:-}" nice -n "$NICE" taskset -c "$SERVER_CORE_LIST" "$SERVER_BIN" --listen "127.0.0.1:$PORT" --stream-port "$SPORT" --workers "$WORKERS" --hosts "$HOSTS" --max-players 16000 --max-rooms 10000 --max-connections-per-address 0 $SILENT_ARG \
    $WS_SERVER_ARGS $SERVER_ARGS ) > "$log" 2>&1 &
  fi
  SPID=$!; SPIDS=("$SPID"); track "$SPID"
  while [ $i -lt 100 ]; do
    grep -q listening "$log" 2>/dev/null && return 0
    alive "$SPID" || break
    sleep 0.1; i=$((i + 1))
  done
  echo "server did not start: $(cat "$log")" >&2
  return 1
}

servers_alive() { local p; for p in "${SPIDS[@]}"; do alive "$p" || return 1; done; [ ${#SPIDS[@]} -gt 0 ]; }
stop_servers() { local p; for p in "${SPIDS[@]}"; do stop_pid "$p" 50; done; SPIDS=() SPID=""; }

run_load() { # ROOMS DIR [hook] -> CPU_PCT RSS_KB HWM_KB BOT_PROCS
  local rooms=$1 dir=$2 hook=${3:-} procs k n base=0 bp=() i
  procs=$(( (rooms + ROOMS_PER_PROC - 1) / ROOMS_PER_PROC ))
  [ "$PACKING" = peer ] && [ "$procs" -gt "$NBOT" ] && procs=$NBOT
  rm -f "$dir"/ready.* "$dir"/bot.*.json "$dir"/bot.*.err
  for ((k = 0; k < procs; k++)); do
    n=$(( rooms / procs + (k < rooms % procs ? 1 : 0) ))
    nice -n "$NICE" taskset -c "${BOT_CORES[$((k % NBOT))]}" "$BOT_BIN" --rooms "$n" --hz "$HZ" --warmup "$WARMUP" --seconds "$SECS" \
      $( [ "$DIRECTORY" -eq 1 ] && echo "--ports $PORT_LIST" || echo "--port $((GEN_PORT + k % WORKERS))" ) --payload "$PAYLOAD" --pair-base "$base" --ready-file "$dir/ready.$k" $GEN_ARGS \
      > "$dir/bot.$k.json" 2> "$dir/bot.$k.err" &
    bp+=($!); track "$!"
    base=$((base + n))
  done
  i=0
  while [ $i -lt 1500 ]; do
    local ready=0 dead=0
    for ((k = 0; k < procs; k++)); do [ -s "$dir/ready.$k" ] && ready=$((ready + 1)); done
    for p in "${bp[@]}"; do alive "$p" || dead=$((dead + 1)); done
    [ "$ready" -eq "$procs" ] && break
    [ "$dead" -gt 0 ] && { echo "a generator exited before READY" >&2; break; }
    sleep 0.1; i=$((i + 1))
  done
  local t0 c0 t1 c1
  for p in "${bp[@]}"; do alive "$p" && kill -USR1 "$p"; done
  sleep "$WARMUP"
  local c0s=() c1s=() q pct
  t0=$(date +%s%N); for q in "${SPIDS[@]}"; do c0s+=("$(cpu_ticks "$q")"); done
  local th0=() g; for g in "${CAP_GROUPS[@]}"; do th0+=("$(throttled "$g")"); done
  [ -n "$hook" ] && $hook
  sleep "$SECS"
  t1=$(date +%s%N); for q in "${SPIDS[@]}"; do c1s+=("$(cpu_ticks "$q")"); done
  THROTTLED=""
  for ((q = 0; q < ${#CAP_GROUPS[@]}; q++)); do
    THROTTLED="$THROTTLED $(throttled "${CAP_GROUPS[$q]}" | awk -v b="${th0[$q]}" '{ split(b, o, " "); printf "%d/%d periods (%.0f ms)", $2 - o[2], $1 - o[1], $3 - o[3] }');"
  done
  RSS_KB=$(status_kb "$SPID" VmRSS); HWM_KB=$(status_kb "$SPID" VmHWM)
  # Per server core; with several processes, the busiest one's.
  CPU_PCT=0 CPU_ALL=""
  for ((q = 0; q < ${#SPIDS[@]}; q++)); do
    c0=${c0s[$q]} c1=${c1s[$q]}
    pct=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$CLK_TCK" -v w="$WORKERS" \
      'BEGIN { printf "%.2f", 100 * (c1 - c0) / hz / ((t1 - t0) / 1e9) / w }')
    CPU_ALL="$CPU_ALL $pct"
    CPU_PCT=$(awk -v a="$CPU_PCT" -v b="$pct" 'BEGIN { print (b > a ? b : a) }')
  done
  # The pass rule's CPU: of the core, or of the cap when capped.
  CPU_RULE=$CPU_PCT
  [ -n "$CPU_CAP" ] && CPU_RULE=$(awk -v c="$CPU_PCT" -v cap="$CPU_CAP" 'BEGIN { printf "%.2f", 100 * c / cap }')
  i=0
  while [ $i -lt 230 ]; do
    local left=0
    for p in "${bp[@]}"; do alive "$p" && left=$((left + 1)); done
    [ "$left" -eq 0 ] && break
    sleep 0.1; i=$((i + 1))
  done
  for p in "${bp[@]}"; do stop_pid "$p" 20; done
  BOT_PROCS=$procs
}

{
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "nproc: $NPROC  cpu: $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
  if [ "$DIRECTORY" -eq 1 ]; then
    echo "servers: $PROCS putt-rooms processes --hosts $HOSTS --directory redis://127.0.0.1:$REDIS_PORT, ports $PORT_LIST (stream ports from $SPORT), process k on core k of: ${SERVER_CORES[*]}; redis-server on core $REDIS_CORE$( [ -n "$REDIS_CORE_ARG" ] && echo " (no generator on it)") $SERVER_ARGS; nice $NICE"
  elif [ "$BARE" -eq 1 ]; then
    echo "server: the bare relay, net_bare_relay --port $PORT (pinned to cores $SERVER_CORE_LIST); nice $NICE"
  else
    echo "server: putt-rooms --hosts $HOSTS --workers $WORKERS --stream-port $SPORT (pinned to cores $SERVER_CORE_LIST) $SERVER_ARGS; nice $NICE"
  fi
  [ -n "$CPU_CAP" ] && echo "cpu cap: every server process at $CPU_CAP % of a core (cgroup v1 cpu: quota $CAP_QUOTA_US us per $CAP_PERIOD_US us period); the pass rule's server cpu is the busiest process's share of its cap"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "hz: $HZ warmup: ${WARMUP}s measure: ${SECS}s payload: $PAYLOAD B rooms/proc: $ROOMS_PER_PROC packing: $PACKING bot cores: ${BOT_CORES[*]}${GEN_ARGS:+ generator args: $GEN_ARGS}"
} | tee "$OUT/meta.txt"
RESULTS="$OUT/results.jsonl"; : > "$RESULTS"

run_step() { # ROOMS KIND -> 0 pass, 1 fail, 2 not run
  local R=$1 kind=$2 dir line est
  est=$(( R / 200 + WARMUP + SECS + 10 ))
  if [ $(( $(date +%s) - T_RUN0 + est )) -gt "$BUDGET_S" ]; then echo "time budget: not running $R rooms" | tee -a "$OUT/meta.txt"; return 2; fi
  if ! servers_alive; then
    stop_servers
    start_server "$OUT/server.$(date +%s%N).log" || return 2
    sleep 0.5
    echo "server pid $SPID, idle RSS $(( $(status_kb "$SPID" VmRSS) / 1024 )) MB" | tee -a "$OUT/meta.txt"
  fi
  dir="$OUT/step-$R"; mkdir -p "$dir"
  local drops0; drops0=$(udp_rcvbuf_errors)
  run_load "$R" "$dir"
  echo "$kind $R rooms: UDP receive-buffer drops during the step: $(( $(udp_rcvbuf_errors) - drops0 )); server cpu:$CPU_ALL % of a core$( [ -n "$CPU_CAP" ] && echo " (busiest $CPU_RULE % of its $CPU_CAP % cap; throttled:$THROTTLED)")" | tee -a "$OUT/meta.txt"
  directory_report | tee -a "$OUT/meta.txt"
  node "$HARNESS/merge.js" step --rooms "$R" --kind "$kind" --server-cpu "$CPU_RULE" --server-rss-kb "$RSS_KB" \
    --server-hwm-kb "$HWM_KB" "$dir"/bot.*.json >> "$RESULTS"
  line=$(tail -n 1 "$RESULTS")
  echo "$kind $R rooms ($BOT_PROCS generators): $(node -e 'const r=JSON.parse(process.argv[1]);console.log((r.pass?"PASS":"FAIL "+r.fail_reasons.join("; "))+` rate ${r.recv_rate_median_hz.toFixed(1)} Hz, delivered ${(100*r.delivered_fraction).toFixed(3)} %, p50 ${r.p50_ms?.toFixed(3)} p99 ${r.p99_ms?.toFixed(3)} ms, server cpu ${r.server_cpu_pct} %, gen cpu max ${r.gen_cpu_max_pct.toFixed(0)} %${r.generator_saturated?" GEN-BOUND":""}`)' "$line")"
  sleep 2
  node -e 'process.exit(JSON.parse(process.argv[1]).pass ? 0 : 1)' "$line"
}

LAST_PASS=0 FIRST_FAIL=0
for R in $STEPS; do
  run_step "$R" ramp; rc=$?
  if [ $rc -eq 0 ]; then LAST_PASS=$R; else [ $rc -eq 1 ] && FIRST_FAIL=$R; break; fi
done
lo=$LAST_PASS hi=$FIRST_FAIL
for ((k = 0; k < REFINE; k++)); do
  [ "$hi" -gt 0 ] && [ "$lo" -gt 0 ] || break
  mid=$(( (lo + hi) / 2 ))
  [ $((hi - lo)) -le $((lo / 10 > 5 ? lo / 10 : 5)) ] && break
  run_step "$mid" refine; rc=$?
  if [ $rc -eq 0 ]; then lo=$mid; elif [ $rc -eq 1 ]; then hi=$mid; else break; fi
done
stop_servers

TCPDUMP_PID=""
wire_hook() {
  local filter="udp port $PORT or udp port $SPORT"
  [ "$WEBSOCKET" -eq 1 ] && filter="tcp port $WSPORT"
  taskset -c "${BOT_CORES[$((NBOT - 1))]}" timeout 10 tcpdump -i lo -nn -s 0 -B 65536 -w "$OUT/wire.pcap" "$filter" \
    > "$OUT/tcpdump.log" 2>&1 &
  TCPDUMP_PID=$!; track "$TCPDUMP_PID"
  ( sleep 3; kill -INT "$TCPDUMP_PID" 2>/dev/null ) &
  track "$!"
}
if [ "$WIRE_ROOMS" -gt 0 ] && command -v tcpdump > /dev/null; then
  dir="$OUT/wire-$WIRE_ROOMS"; mkdir -p "$dir"
  SECS_SAVED=$SECS WARM_SAVED=$WARMUP; SECS=5; WARMUP=2
  if start_server "$dir/server.log"; then
    run_load "$WIRE_ROOMS" "$dir" wire_hook
    stop_servers
    [ -n "$TCPDUMP_PID" ] && stop_pid "$TCPDUMP_PID" 30
    if [ "$WEBSOCKET" -eq 1 ]; then
      python3 "$HERE/../web/ws_wire.py" "$OUT/wire.pcap" --port "$WSPORT" --payload "$PAYLOAD" > "$OUT/wire.json"
    else
      python3 "$HERE/wire.py" "$OUT/wire.pcap" --port "$PORT" --stream-port "$SPORT" --payload "$PAYLOAD" > "$OUT/wire.json"
    fi && echo "wire ($WIRE_ROOMS rooms): $(cat "$OUT/wire.json")"
  fi
  SECS=$SECS_SAVED WARMUP=$WARM_SAVED
fi
echo
node "$HARNESS/merge.js" table "$RESULTS" | tee "$OUT/table.md"
echo "run took $(( $(date +%s) - T_RUN0 )) s; outputs in $OUT"

#!/usr/bin/env bash
# Runs the course benchmark the way it is reported: Mesa's software renderer on two threads,
# the process on two cores (CORES, default 0,1).  Usage: bench/course/run.sh [build dir]
# [quality level: 0 Low, 1 Medium, 2 High]
# bench/course/run.sh window [build dir] [quality] [runs] [seconds]: the same hole in a real X
# window beside the peer game, see window.sh.
# bench/course/run.sh headless [build dir] [rounds, default 5]: every replay headless on one
# core (CORES, default 0), several rounds, with the medians.
set -euo pipefail
if [ "${1:-}" = window ]; then
  shift
  exec "$(dirname "$0")/window.sh" "$@"
fi
if [ "${1:-}" = headless ]; then
  build=${2:-build/release}
  exec taskset -c "${CORES:-0}" "$build/bench/course/course_bench" "$(dirname "$0")/../../content" 1 --headless "${3:-5}"
fi
build=${1:-build/release}
export LP_NUM_THREADS=2
exec taskset -c "${CORES:-0,1}" "$build/bench/course/course_bench" "$(dirname "$0")/../../content" "${2:-1}"

#!/usr/bin/env bash
# Runs the course benchmark the way it is reported: Mesa's software renderer on two threads,
# the process on two cores.  Usage: bench/course/run.sh [build dir] [quality level: 0 Low, 1 Medium, 2 High]
set -euo pipefail
build=${1:-build/release}
export LP_NUM_THREADS=2
exec taskset -c 0,1 "$build/bench/course/course_bench" "$(dirname "$0")/../../content" "${2:-1}"

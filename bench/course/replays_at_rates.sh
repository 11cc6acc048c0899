#!/usr/bin/env bash
# Every replay and player's replay of the course played by the game itself, headless, at 30,
# 60 and 144 frames per second: says which do not end in the cup and whether the stroke count
# differs between the rates.
#
# Usage: bench/course/replays_at_rates.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build/release}")
work=$(mktemp -d /tmp/putt-rates-XXXXXX)
trap 'rm -rf "$work"' EXIT
missed=0
differ=0
for kind in "" player/; do
  for n in $(seq 1 23); do
    nn=$(printf %02d "$n")
    counts=()
    for dt in 0.0333333 0.0166667 0.00694444; do
      rm -rf "$work/data"; mkdir -p "$work/data"
      "$build/apps/putt/putt" --headless --scene $((n + 1)) --fixed-dt "$dt" --seconds 60 \
        --input "$root/content/input/${kind}hole_$nn.txt" --log "$work/log.txt" --data-dir "$work/data" >/dev/null 2>&1
      strokes=$(grep -c 'Adding Force' "$work/log.txt" || true)
      if ! grep -q 'Cup: the ball dropped in' "$work/log.txt"; then
        echo "${kind}hole_$nn at a frame of $dt s: not in the cup after $strokes strokes"
        missed=$((missed + 1))
      fi
      counts+=("$strokes")
    done
    if [ "${counts[0]}" != "${counts[1]}" ] || [ "${counts[1]}" != "${counts[2]}" ]; then
      echo "${kind}hole_$nn: strokes at 30, 60, 144 fps: ${counts[*]}"
      differ=$((differ + 1))
    fi
  done
done
echo "46 timelines at 30, 60 and 144 fps: $missed plays not in the cup, $differ timelines with different stroke counts"
[ "$missed" = 0 ]

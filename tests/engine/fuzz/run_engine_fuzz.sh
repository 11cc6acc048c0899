#!/usr/bin/env bash
# Builds one of the engine's fuzz targets with clang's libFuzzer under ASan+UBSan and runs it
# for a bounded time (or a number of runs), from a small corpus of valid inputs.
#   run_engine_fuzz.sh TARGET CLANGXX SOURCE_DIR BUILD_DIR SECONDS [extra libFuzzer flags...]
#   TARGET: scene_file or input_script
set -euo pipefail
TARGET=$1 CXX=$2 SRC=$3 OUT=$4 SECONDS_TO_RUN=$5
shift 5
case "$TARGET" in
  scene_file)
    SOURCES=("$SRC/tests/engine/fuzz/scene_file_fuzz.cpp" "$SRC"/engine/core/*.cpp "$SRC/engine/log/log.cpp" "$SRC/engine/log/api_misuse.cpp")
    HEADERS=("$SRC"/engine/core/*.h "$SRC/engine/log/log.h") ;;
  input_script)
    SOURCES=("$SRC/tests/engine/fuzz/input_script_fuzz.cpp" "$SRC/engine/input/input_script.cpp"
             "$SRC/engine/input/input_names.cpp")
    HEADERS=("$SRC/engine/input/input.h") ;;
  *) echo "unknown fuzz target $TARGET" >&2; exit 2 ;;
esac
DIR="$OUT/$TARGET"
mkdir -p "$DIR/corpus"
BIN="$DIR/${TARGET}_fuzz"
newest=0
for f in "${SOURCES[@]}" "${HEADERS[@]}" "$0"; do
  t=$(stat -c %Y "$f"); [ "$t" -gt "$newest" ] && newest=$t
done
if [ ! -x "$BIN" ] || [ "$(stat -c %Y "$BIN")" -lt "$newest" ]; then
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$SRC" "${SOURCES[@]}" -o "$BIN.tmp"
  mv "$BIN.tmp" "$BIN"
fi
# Seeds: valid inputs of each shape.
if [ "$TARGET" = scene_file ]; then
  printf '%s' '{"objects": [{"name": "A", "tag": "MainCamera", "layer": "Default", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2, "components": [{"type": "FuzzProbe", "strokes": 3, "force": 0.5, "loud": true, "label": "x", "offset": [1, 0, 0], "tint": "#ff8000", "mood": "ANGRY", "limits": [1, 2], "target": "A/B", "points": ["A"], "spawn": "B"}], "children": [{"name": "B"}, {"template": "A", "name": "T"}]}]}' > "$DIR/corpus/scene"
  printf '%s' '{"objects": [{"template": "Loop"}, {"template": "B", "active": false, "scale": [1, 2, 3]}]}' > "$DIR/corpus/templates"
else
  printf '0.50 key_down Tab\n0.55 key_up Tab\n1.00 pointer_down left\n1.10 pointer_to 400 300\n1.20 pointer_move 12 -3.5\n1.30 pointer_up left\n' > "$DIR/corpus/pointer"
  printf '2.00 touch_begin 0 400 300\n2.10 touch_move 0 430 300\n2.20 touch_end 0\n3.00 button_down PauseGame\n3.05 button_up PauseGame\n' > "$DIR/corpus/touch"
  printf '4.00 click "Start"\nafter_scene 2\n0.5 type "NickName" "Ann \\"Lee\\""  # comment\n' > "$DIR/corpus/sections"
fi
cd "$DIR"
exec "$BIN" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 "$@" corpus

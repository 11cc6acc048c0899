#!/usr/bin/env bash
# Builds the protocol decoder fuzz target with clang's libFuzzer under ASan+UBSan and runs it
# for a bounded time, starting from a small corpus of valid messages.
#   run_fuzz.sh CLANGXX SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
CXX=$1 SRC=$2 OUT=$3 SECONDS_TO_RUN=$4
mkdir -p "$OUT/corpus"
BIN="$OUT/net_decode_fuzz"
SOURCES=("$SRC/tests/net/fuzz/decode_fuzz.cpp" "$SRC/net/protocol/messages.cpp" "$SRC/net/protocol/wire.cpp"
         "$SRC/net/protocol/validate.cpp" "$SRC/net/value.cpp" "$SRC/net/codes.cpp")
newest=0
for f in "${SOURCES[@]}" "$SRC"/net/protocol/*.h "$SRC"/net/value.h; do
  t=$(stat -c %Y "$f"); [ "$t" -gt "$newest" ] && newest=$t
done
if [ ! -x "$BIN" ] || [ "$(stat -c %Y "$BIN")" -lt "$newest" ]; then
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$SRC" "${SOURCES[@]}" -o "$BIN"
fi
# Seeds: a few valid messages of each direction (op byte followed by plausible fields).
printf '\x01\x01\x00\x04v1.0\x03Ann' > "$OUT/corpus/hello"
printf '\x05\x03Ann\x02\x01\x01' > "$OUT/corpus/create"
printf '\x08\x01\x02\x05spawn\x00\x01\x00\x00\x00\x04ball\x04\x06Ball 1' > "$OUT/corpus/props"
printf '\x0b\x01\x0eStartCountdown\x01\x01\x02\x00\x00\x00\x00\x00\x00\x24\x40' > "$OUT/corpus/rpc"
printf '\x20\x81\x80\x40\x01\x02\x03\x04' > "$OUT/corpus/stream"
printf '\x42\x03Ann\x02\x01\x01\x01\x01\x02\x00\x00\x00\x01\x01\x03Ann\x00' > "$OUT/corpus/joined"
cd "$OUT"
exec "$BIN" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 corpus

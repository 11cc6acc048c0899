#!/usr/bin/env bash
# Builds a fuzz target with clang's libFuzzer under ASan+UBSan and runs it for a bounded time,
# starting from a small corpus of valid input.
#   run_fuzz.sh CLANGXX SOURCE_DIR BUILD_DIR SECONDS [TARGET]
# TARGET: decode (the room protocol's message decoders, the default) or datagram (the stream
# port's datagram readers on both ends, and the look into ENet datagram headers).
set -euo pipefail
CXX=$1 SRC=$2 OUT=$3 SECONDS_TO_RUN=$4 TARGET=${5:-decode}
mkdir -p "$OUT/corpus-$TARGET"
BIN="$OUT/net_${TARGET}_fuzz"
LIBS=()
case "$TARGET" in
  decode)
    SOURCES=("$SRC/tests/net/fuzz/decode_fuzz.cpp" "$SRC/net/protocol/messages.cpp" "$SRC/net/protocol/wire.cpp"
             "$SRC/net/protocol/validate.cpp" "$SRC/net/protocol/datagram.cpp" "$SRC/net/value.cpp" "$SRC/net/codes.cpp")
    LIBS=(-lsodium) ;;
  datagram)
    SOURCES=("$SRC/tests/net/fuzz/datagram_fuzz.cpp" "$SRC/net/protocol/datagram.cpp" "$SRC/net/client/stream_path.cpp"
             "$SRC/net/server/datagram_check.cpp")
    LIBS=(-lsodium -lenet) ;;
  *) echo "run_fuzz.sh: unknown target $TARGET" >&2; exit 2 ;;
esac
newest=0
for f in "${SOURCES[@]}" "$SRC"/net/protocol/*.h "$SRC"/net/client/*.h "$SRC"/net/server/datagram_check.h "$SRC"/net/value.h "$0"; do
  t=$(stat -c %Y "$f"); [ "$t" -gt "$newest" ] && newest=$t
done
if [ ! -x "$BIN" ] || [ "$(stat -c %Y "$BIN")" -lt "$newest" ]; then
  "$CXX" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -DPUTT_HAVE_SODIUM=1 \
    -I"$SRC" "${SOURCES[@]}" "${LIBS[@]}" -o "$BIN"
fi
C="$OUT/corpus-$TARGET"
if [ "$TARGET" = decode ]; then
  # A few valid messages of each direction (op byte followed by plausible fields).
  printf '\x01\x03\x00\x04v1.0\x03Ann' > "$C/hello"
  printf '\x05\x03Ann\x02\x01\x01' > "$C/create"
  printf '\x08\x01\x02\x05spawn\x00\x01\x00\x00\x00\x04ball\x04\x06Ball 1' > "$C/props"
  printf '\x0b\x01\x0eStartCountdown\x01\x01\x02\x00\x00\x00\x00\x00\x00\x24\x40' > "$C/rpc"
  printf '\x20\x81\x80\x40\x01\x02\x03\x04' > "$C/stream"
  printf '\x42\x03Ann\x02\x01\x01\x01\x01\x02\x00\x00\x00\x01\x01\x03Ann\x00' > "$C/joined"
else
  # Raw datagrams of each kind (tags of zeros), and the fields of sealed ones of each kind.
  printf '\x00\x01\x01\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00%016d' 0 > "$C/hello"
  printf '\x00\x02\x01\x00\x06\x00\x00\x00\x81\x80\x40\x01\x02\x03%016d' 0 > "$C/stream"
  printf '\x00\x03\x07\x00\x00\x00\x05\x09\x09%016d' 0 > "$C/relay"
  for kind in 0 1 2 3; do
    printf "\\x01\\x0$kind\\x00\\x00\\x05\\x00\\x00\\x00\\x2a\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01\\x00\\x10\\x00\\x01\\x02\\x03" > "$C/sealed$kind"
  done
fi
cd "$OUT"
exec "$BIN" -max_total_time="$SECONDS_TO_RUN" -max_len=2048 -rss_limit_mb=1024 -print_final_stats=1 "corpus-$TARGET"

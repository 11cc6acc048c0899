// libFuzzer target for the readers of the stream port's datagrams, on both ends, and the
// server's look into ENet datagram headers: any bytes must be read or refused, never crash,
// read out of bounds or hit undefined behaviour. The first byte picks how the rest is used:
// as a datagram as it came (0), or as the fields of one sealed with the key both sides hold,
// then changed at one byte (1), so that the checks past the tag are reached as well.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "net/client/stream_path.h"
#include "net/protocol/datagram.h"
#include "net/server/datagram_check.h"

namespace {

namespace proto = net::protocol;

const proto::StreamKey KEY = [] {
  proto::StreamKey key{};
  for (std::size_t k = 0; k < key.size(); ++k) key[k] = static_cast<std::uint8_t>(k * 7 + 1);
  return key;
}();

// A state read must lie inside its datagram, before the tag.
void checkInside(std::span<const std::uint8_t> state, std::span<const std::uint8_t> bytes) {
  if (state.empty()) return;
  if (state.data() < bytes.data() || state.data() + state.size() + proto::DATAGRAM_TAG_BYTES > bytes.data() + bytes.size())
    std::abort();
}

// Both readers, and what must hold of what they accept.
void readBothWays(std::span<const std::uint8_t> bytes, net::StreamPath& path) {
  proto::Datagram d;
  if (proto::readClientDatagram(bytes, d)) {
    checkInside(d.state, bytes);
    if (proto::datagramIsAuthentic(bytes, d, KEY)) {
      // What proves authentic writes back to the same bytes.
      std::vector<std::uint8_t> again(bytes.size() + 8);
      const proto::StreamCredentials c{d.index, KEY};
      const std::size_t n = d.type == proto::DatagramType::Hello
                                ? proto::writeHelloDatagram(again, c, d.counter, d.token)
                                : proto::writeStreamDatagram(again, c, d.counter, d.viewId, d.state);
      if (n != bytes.size() || !std::equal(bytes.begin(), bytes.end(), again.begin())) std::abort();
    }
  }
  if (proto::readServerDatagram(bytes, d)) checkInside(d.state, bytes);
  net::StreamPath::Relay relay;
  if (path.read(bytes, relay) == net::StreamPath::Read::Relay) checkInside(relay.state, bytes);
  net::findOversizedMessage(bytes, 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  net::StreamPath path;
  path.start({1, KEY}, std::chrono::steady_clock::now());
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    readBothWays(rest, path);
    return 0;
  }
  // Fields: u8 kind, u8 flip position, u8 flip mask, u32 counter, u64 token, u32 view, state...
  if (rest.size() < 15) return 0;
  std::uint32_t counter = 0, view = 0;
  std::uint64_t token = 0;
  for (int k = 0; k < 4; ++k) counter |= std::uint32_t{rest[3 + k]} << (8 * k);
  for (int k = 0; k < 8; ++k) token |= std::uint64_t{rest[7 + k]} << (8 * k);
  for (int k = 0; k < 4 && 15 + k < static_cast<int>(rest.size()); ++k) view |= std::uint32_t{rest[15 + k]} << (8 * k);
  const auto state = rest.size() > 19 ? rest.subspan(19) : std::span<const std::uint8_t>{};
  std::vector<std::uint8_t> bytes(std::max(state.size() + proto::STREAM_HEADER_MAX, proto::HELLO_BYTES));
  std::size_t n = 0;
  switch (rest[0] % 4) {
    case 0: n = proto::writeHelloDatagram(bytes, {1, KEY}, counter, token); break;
    case 1: n = proto::writeStreamDatagram(bytes, {1, KEY}, counter, view, state); break;
    case 2: n = proto::writeAnswerDatagram(bytes, KEY, counter, token); break;
    default: n = proto::writeRelayDatagram(bytes, KEY, counter, view, state); break;
  }
  if (n == 0) std::abort();  // the buffer holds the largest header
  bytes.resize(n);
  readBothWays(bytes, path);
  readBothWays(bytes, path);  // again: the client's window refuses it now
  if (rest[2] != 0) {
    bytes[rest[1] % n] ^= rest[2];
    readBothWays(bytes, path);
  }
  return 0;
}

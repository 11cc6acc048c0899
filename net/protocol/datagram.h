// The stream port's datagrams: state streams carried in plain UDP next to the ENet connection,
// one datagram per state, so the hot path of the room server is a batch of system calls and a
// few byte copies, with no reliable-channel bookkeeping per state.
//
// A client learns its index from the Welcome on its reliable ENet channel, agrees a 32-byte
// key with the server in the same exchange (stream_keys.h: the key itself never travels), and
// sends from its ENet socket to the server's stream port. Every datagram, both ways, ends in a 16-byte tag (ChaCha20-Poly1305 over the
// whole datagram before it, under that key, with the sender's counter and the direction as
// the nonce), so nobody without the key can make one, and a captured one is refused when it
// comes again (each side keeps a window of the counters it has taken):
//   client -> server   Hello:  u8 1, u16 index, u32 counter, u64 echo, tag
//                      Stream: u8 2, u16 index, u32 counter, id view, state..., tag
//   server -> client   Answer: u8 0xA5, u32 counter, u64 challenge, tag
//                      Relay:  u8 3, u32 counter, id view, state..., tag
// The server answers a Hello with a challenge for the address it came from; the client's next
// Hello echoes it, which proves that the address receives, and only then does the server send
// states there. Each side counts its datagrams from 0; a state is newer than another of the
// same sender when its counter is higher. Everything little-endian; `id` is the protocol's
// varint. A datagram that fails its checks is never answered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace net::protocol {

enum class DatagramType : std::uint8_t { Hello = 1, Stream = 2, Answer = 0xA5, Relay = 3 };

constexpr std::size_t STREAM_KEY_BYTES = 32;
constexpr std::size_t DATAGRAM_TAG_BYTES = 16;
using StreamKey = std::array<std::uint8_t, STREAM_KEY_BYTES>;

// Largest datagram either side sends or accepts; a larger state goes over ENet (which splits it).
constexpr std::size_t MAX_DATAGRAM_BYTES = 1200;
// What a datagram adds to the state it carries, at most.
constexpr std::size_t STREAM_HEADER_MAX = 1 + 2 + 4 + 5 + DATAGRAM_TAG_BYTES;
constexpr std::size_t RELAY_HEADER_MAX = 1 + 4 + 5 + DATAGRAM_TAG_BYTES;
constexpr std::size_t HELLO_BYTES = 1 + 2 + 4 + 8 + DATAGRAM_TAG_BYTES;
constexpr std::size_t ANSWER_BYTES = 1 + 4 + 8 + DATAGRAM_TAG_BYTES;

struct StreamCredentials {
  std::uint16_t index = 0;  // 0: no stream port for this connection
  StreamKey key{};
};

// A fresh random key (from the system's secure generator): for tests and benchmarks; a
// connection's key is agreed (stream_keys.h).
StreamKey newStreamKey();
// A random non-zero challenge for an address to echo.
std::uint64_t newChallenge();

// One datagram as read, before or after its tag is checked. `state` points into the datagram.
struct Datagram {
  DatagramType type = DatagramType::Hello;
  std::uint16_t index = 0;    // client -> server only
  std::uint32_t counter = 0;
  std::uint64_t token = 0;    // Hello: the challenge echoed (0: none yet); Answer: the challenge
  std::uint32_t viewId = 0;   // Stream, Relay
  std::span<const std::uint8_t> state;
};

// Each writer returns the bytes written, or 0 when `out` is too small.
std::size_t writeHelloDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint32_t counter,
                               std::uint64_t echo);
std::size_t writeStreamDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint32_t counter,
                                std::uint32_t viewId, std::span<const std::uint8_t> state);
std::size_t writeAnswerDatagram(std::span<std::uint8_t> out, const StreamKey& key, std::uint32_t counter,
                                std::uint64_t challenge);
std::size_t writeRelayDatagram(std::span<std::uint8_t> out, const StreamKey& key, std::uint32_t counter,
                               std::uint32_t viewId, std::span<const std::uint8_t> state);

// Reading takes two steps, so that the server can find the sender's key by its index first.
// The layout: false on anything malformed (a type of the other direction, short, a bad
// varint, trailing bytes of a Hello or an Answer, no room for the tag).
bool readClientDatagram(std::span<const std::uint8_t> in, Datagram& out);
bool readServerDatagram(std::span<const std::uint8_t> in, Datagram& out);
// The tag of a datagram read above (its type tells the direction), under `key`.
bool datagramIsAuthentic(std::span<const std::uint8_t> in, const Datagram& d, const StreamKey& key);

// The counters a receiver has taken from one sender: the highest and the 63 below it. A
// counter is fresh when it is above the window or inside it and not taken yet; older ones are
// refused (a state that old is stale anyway, and a Hello is sent again).
class ReplayWindow {
 public:
  bool fresh(std::uint32_t counter) const;
  void take(std::uint32_t counter);  // only after the datagram proved authentic

 private:
  bool m_any = false;
  std::uint32_t m_highest = 0;
  std::uint64_t m_taken = 0;  // bit k: m_highest - k taken
};

}  // namespace net::protocol

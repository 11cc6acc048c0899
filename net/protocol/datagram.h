// The stream port's datagrams: state streams carried in plain UDP next to the ENet connection,
// one datagram per state, so the hot path of the room server is a batch of system calls and a
// few byte copies, with no reliable-channel bookkeeping per state.
//
// A client learns its credentials (index and token) from the Welcome on its ENet connection
// and sends from its ENet socket to the server's stream port:
//   Hello:  u8 1, u16 index, u32 token, u8 confirmed   (0 until the server's answer arrived)
//   Stream: u8 2, u16 index, u32 token, u16 seq, id view, state...
// The server answers each Hello with the single byte HELLO_ANSWER, and relays each state to
// the other players of the room as
//   Relay:  u16 seq, id view, state...
// where seq counts per receiver. Everything little-endian; `id` is the protocol's varint.
// A datagram a client sends with a wrong index or token is ignored, never answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace net::protocol {

enum class DatagramType : std::uint8_t { Hello = 1, Stream = 2 };

constexpr std::uint8_t HELLO_ANSWER = 0xA5;
// Largest datagram either side sends or accepts; a larger state goes over ENet (which splits it).
constexpr std::size_t MAX_DATAGRAM_BYTES = 1200;
constexpr std::size_t STREAM_HEADER_MAX = 1 + 2 + 4 + 2 + 5;
constexpr std::size_t RELAY_HEADER_MAX = 2 + 5;

struct StreamCredentials {
  std::uint16_t index = 0;  // 0: no stream port for this connection
  std::uint32_t token = 0;
};

struct ClientDatagram {
  DatagramType type = DatagramType::Hello;
  StreamCredentials credentials;
  bool confirmed = false;  // Hello only
  std::uint16_t seq = 0;   // Stream only
  std::uint32_t viewId = 0;
  std::span<const std::uint8_t> state;
};

// Each writer returns the bytes written, or 0 when `out` is too small.
std::size_t writeHelloDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, bool confirmed);
std::size_t writeStreamDatagram(std::span<std::uint8_t> out, const StreamCredentials& c, std::uint16_t seq,
                                std::uint32_t viewId, std::span<const std::uint8_t> state);
std::size_t writeRelayDatagram(std::span<std::uint8_t> out, std::uint16_t seq, std::uint32_t viewId,
                               std::span<const std::uint8_t> state);

// False on anything malformed (unknown type, short, a bad varint, trailing bytes of a Hello).
bool readClientDatagram(std::span<const std::uint8_t> in, ClientDatagram& out);
bool readRelayDatagram(std::span<const std::uint8_t> in, std::uint16_t& seq, std::uint32_t& viewId,
                       std::span<const std::uint8_t>& state);

}  // namespace net::protocol

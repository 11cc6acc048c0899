// Reading ENet datagram headers for oversized messages; see datagram_check.h.
#include "net/server/datagram_check.h"

#include <enet/enet.h>

namespace net {
namespace {

// Walks the commands of one raw ENet datagram and returns the sender's peer id and the announced
// total of the first fragment whose message exceeds the limit. findOversizedMessage takes flags
// and peer id from the big-endian header, then steps from command to command, reading length
// fields through the two helpers. The helpers check no bounds, so offsets must be compared with
// the datagram's size before they are called.
std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

// Offsets inside a command (after its 4-byte command header fields) of ENet 1.3's layout.
constexpr std::size_t COMMAND_HEADER_BYTES = 4;
constexpr std::size_t RELIABLE_LENGTH_AT = 4;      // send reliable: u16 data length
constexpr std::size_t SEQUENCED_LENGTH_AT = 6;     // unreliable, unsequenced, fragments: u16 data length
constexpr std::size_t FRAGMENT_TOTAL_AT = 16;      // fragments: u32 total length

}  // namespace

std::optional<OversizedMessage> findOversizedMessage(std::span<const std::uint8_t> datagram, std::size_t limit) {
  if (datagram.size() < 2) return std::nullopt;
  const std::uint16_t peerField = read16(datagram, 0);
  if ((peerField & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return std::nullopt;
  const std::uint16_t peerId =
      static_cast<std::uint16_t>(peerField & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
  // With the sent-time flag the header takes 4 bytes, otherwise 2: a first field of 0x8005 gives
  // peer 5 and commands starting at 4.
  std::size_t at = (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
  while (at + COMMAND_HEADER_BYTES <= datagram.size()) {
    const std::uint8_t number = datagram[at] & ENET_PROTOCOL_COMMAND_MASK;
    const std::size_t size = enet_protocol_command_size(number);
    // A size of 0 would keep the walk on the same command forever. The bounds check also covers
    // the fixed-offset length reads below.
    if (size == 0 || at + size > datagram.size()) return std::nullopt;
    std::size_t data = 0;
    switch (number) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        data = read16(datagram, at + RELIABLE_LENGTH_AT);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        data = read16(datagram, at + SEQUENCED_LENGTH_AT);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
        data = read16(datagram, at + SEQUENCED_LENGTH_AT);
        const std::uint32_t total = read32(datagram, at + FRAGMENT_TOTAL_AT);
        if (total > limit) return OversizedMessage{peerId, total};
        break;
      }
      default:
        break;
    }
    // A 6-byte reliable send with 10 bytes of data moves on by 16. A length past the end just ends
    // the loop.
    at += size + data;
  }
  return std::nullopt;
}

}  // namespace net

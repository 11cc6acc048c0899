// A look into ENet datagrams before ENet reads them, for the one limit ENet cannot report.
//
// A message larger than one datagram arrives in fragments, and ENet sets aside the whole
// message's size on the first one. The server keeps ENet's own packet limit at what the server
// itself must send, so a client's message between the client limit (maxMessageBytes) and that
// is reassembled and then refused by the server like any other; but a message over ENet's limit
// is refused by ENet without a word: its fragments are never acknowledged, the sender's reliable
// channel stalls behind them and it times out. Reading the fragment headers first lets the
// server drop such a sender at once, the same way as for any message over the limit, and
// without ENet setting memory aside for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace net {

struct OversizedMessage {
  std::uint16_t peerId = 0;       // ENet's peer id, from the datagram header
  std::uint32_t totalLength = 0;  // the size of the whole message announced by a fragment
};

// The first fragment in `datagram` that announces a message of more than `limit` bytes, if any.
// Datagrams that cannot be read this way (compressed, truncated) give nothing: ENet judges
// them as usual.
std::optional<OversizedMessage> findOversizedMessage(std::span<const std::uint8_t> datagram, std::size_t limit);

}  // namespace net

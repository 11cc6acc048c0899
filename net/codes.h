// Codes shared by the room server and its clients: why a connection ended, and why an
// operation (join, create, property change, ...) was refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// Sent by the server as the ENet disconnect data; the client reports it with its
// disconnected / connect-failed events. 0 means the connection was lost (no answer in time).
enum class DisconnectCause : std::uint32_t {
  Timeout = 0,           // no answer from the other side within the drop timeout
  ClientRequest = 1,     // this client called disconnect()
  ServerShutdown = 2,    // the server stopped (SIGTERM or stop())
  MalformedMessage = 3,  // the server could not decode a message from this client
  MessageTooLarge = 4,   // a message over the server's size limit
  RateLimit = 5,         // more messages per second than the server allows
  SlowClient = 6,        // the outgoing queue to this client grew past the limit
  ProtocolMismatch = 7,  // protocol version or handshake not understood
  InvalidNickname = 8,   // nickname too long or with characters the server refuses
  ServerFull = 9,        // the server holds its maximum number of players
  ConnectFailed = 10,    // client side only: the server could not be reached
  ServerProtocolError = 11,  // client side only: the server sent bytes this client cannot read
  TooManyConnections = 12,   // the server holds its maximum of connections from this address
};
inline constexpr std::size_t DISCONNECT_CAUSE_COUNT = 12;  // one past the last cause

const char* causeName(DisconnectCause cause);

// 16-bit codes of refused operations (OperationFailed). 32766 is the name clash on create.
namespace error {
constexpr std::int16_t ROOM_NAME_TAKEN = 32766;
constexpr std::int16_t ROOM_FULL = 32765;
constexpr std::int16_t ROOM_CLOSED = 32764;
constexpr std::int16_t ROOM_LIMIT = 32762;
constexpr std::int16_t INVALID_REQUEST = 32761;
constexpr std::int16_t NO_ROOM_FOUND = 32760;
constexpr std::int16_t NO_SUCH_ROOM = 32758;
constexpr std::int16_t NOT_ALLOWED = 32757;  // e.g. a non-master setting another player's properties
constexpr std::int16_t NOT_IN_ROOM = 32756;
constexpr std::int16_t ALREADY_IN_ROOM = 32755;
constexpr std::int16_t NOT_CONNECTED = 32754;  // client side: the operation needs a connection
}  // namespace error

}  // namespace net

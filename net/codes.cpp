// Names of the disconnect causes, for logs and events.
#include "net/codes.h"

namespace net {

// Maps a disconnect cause to a fixed lowercase phrase, returned as a string literal, so the
// pointer stays valid for the whole run and the caller must not free it.
const char* causeName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::Timeout: return "timeout";
    case DisconnectCause::ClientRequest: return "client request";
    case DisconnectCause::ServerShutdown: return "server shutdown";
    case DisconnectCause::MalformedMessage: return "malformed message";
    case DisconnectCause::MessageTooLarge: return "message too large";
    case DisconnectCause::RateLimit: return "rate limit";
    case DisconnectCause::SlowClient: return "slow client";
    case DisconnectCause::ProtocolMismatch: return "protocol mismatch";
    case DisconnectCause::InvalidNickname: return "invalid nickname";
    case DisconnectCause::ServerFull: return "server full";
    case DisconnectCause::ConnectFailed: return "connect failed";
    case DisconnectCause::ServerProtocolError: return "server protocol error";
    case DisconnectCause::TooManyConnections: return "too many connections from this address";
  }
  // Reached when the value matches no enumerator, as a cause cast from a raw 32-bit number can;
  // the result is therefore never null.
  return "unknown";
}

}  // namespace net

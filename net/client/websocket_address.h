// What the client's WebSocket transports share: "ws://HOST[:PORT][/PATH]" addresses of room
// servers, and the close codes that carry a disconnect cause either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/codes.h"
#include "net/protocol/websocket_frames.h"

namespace net {

struct WebSocketAddress {
  std::string host;        // name or IPv4 address
  std::uint16_t port = 80;
  std::string hostHeader;  // "HOST:PORT" as given, for the Host header
  std::string path = "/";
};

// False when `address` is not of that form (no host, a bad port, another scheme).
inline bool parseWebSocketAddress(const std::string& address, WebSocketAddress& out) {
  constexpr std::string_view scheme = "ws://";
  if (address.rfind(scheme, 0) != 0) return false;
  const std::string rest = address.substr(scheme.size());
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  out = WebSocketAddress{};
  out.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (authority.empty() || authority.find_first_of("@[] ") != std::string::npos) return false;
  const auto colon = authority.rfind(':');
  out.host = authority.substr(0, colon);
  if (out.host.empty()) return false;
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const int value = std::stoi(port);
    if (value <= 0 || value > 65535) return false;
    out.port = static_cast<std::uint16_t>(value);
  }
  out.hostHeader = authority;
  return true;
}

// The cause a server's close code gives: its own causes as 4000 + cause (net/PROTOCOL.md), the
// standard codes as the nearest cause; a link gone without a close (1006) as a timeout.
inline DisconnectCause causeOfClose(std::uint16_t code) {
  namespace ws = protocol::ws;
  if (code >= ws::CLOSE_CAUSE_BASE && code <= ws::CLOSE_CAUSE_BASE + DISCONNECT_CAUSE_COUNT)
    return static_cast<DisconnectCause>(code - ws::CLOSE_CAUSE_BASE);
  if (code == ws::CLOSE_GOING_AWAY) return DisconnectCause::ServerShutdown;
  if (code == ws::CLOSE_TOO_BIG) return DisconnectCause::MessageTooLarge;
  if (code == ws::CLOSE_PROTOCOL_ERROR || code == ws::CLOSE_UNSUPPORTED_DATA || code == ws::CLOSE_INVALID_DATA)
    return DisconnectCause::MalformedMessage;
  return DisconnectCause::Timeout;
}

// The close code a client sends when it ends a connection for `cause`.
inline std::uint16_t closeCodeFor(DisconnectCause cause) {
  if (cause == DisconnectCause::ClientRequest) return protocol::ws::CLOSE_NORMAL;
  return static_cast<std::uint16_t>(protocol::ws::CLOSE_CAUSE_BASE + static_cast<std::uint16_t>(cause));
}

}  // namespace net

// "ws://HOST[:PORT][/PATH]" addresses of room servers reached by WebSocket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace net

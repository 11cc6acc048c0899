// HOST:PORT as putt-rooms takes it for --listen and --metrics: HOST a numeric IPv4 address or
// a host name, resolved here to its first IPv4 address (the sockets below bind to a number).
// IPv6 ("[::1]:5055", "::1") is refused with the reason: ENet, the server's UDP transport, and
// civetweb as Debian builds it speak IPv4 only.
#pragma once

#include <cstdint>
#include <string>

struct ListenAddress {
  std::string host;  // numeric IPv4
  std::uint16_t port = 0;
};

// False with the reason in `error` (naming the text) when `text` is not HOST:PORT, names IPv6,
// or its host name does not resolve to an IPv4 address.
bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& error);

// HOST:PORT for putt-rooms' listeners; see listen_address.h.
#include "listen_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <charconv>

// Splits the text at its last colon, checks the port, then turns the host into a numeric IPv4
// address, asking the resolver only when the host is not already one. Each refusal quotes the text
// in `error`. The port is written before the host is resolved, so `address` is meaningful only
// when the result is true.
bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& error) {
  const std::string quoted = "\"" + text + "\"";
  if (!text.empty() && text.front() == '[') {
    error = "wants an IPv4 address or a host name, got the IPv6 address " + quoted +
            " (the server's UDP transport, ENet, speaks IPv4 only)";
    return false;
  }
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    error = "wants HOST:PORT, got " + quoted;
    return false;
  }
  const std::string host = text.substr(0, colon);
  // The last colon was taken as the separator, so one left in the host means a bare IPv6 address:
  // "::1" splits into the host ":" and the port "1".
  if (host.find(':') != std::string::npos) {
    error = "wants an IPv4 address or a host name, got the IPv6 address " + quoted +
            " (the server's UDP transport, ENet, speaks IPv4 only)";
    return false;
  }
  unsigned port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  const auto [end, fault] = std::from_chars(first, last, port);
  // from_chars stops at the first character that is no digit, so "5055x" is caught by end != last,
  // while "70000" parses and fails the range.
  if (first == last || fault != std::errc() || end != last || port > 65535) {
    error = "wants HOST:PORT with a port from 0 to 65535, got " + quoted;
    return false;
  }
  address.port = static_cast<std::uint16_t>(port);

  in_addr numeric{};
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    address.host = host;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // One socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int failed = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (failed != 0 || found == nullptr) {
    error = "cannot find an IPv4 address for the host \"" + host + "\" of " + quoted + ": " + gai_strerror(failed);
    if (found != nullptr) freeaddrinfo(found);
    return false;
  }
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, dotted, sizeof dotted);
  freeaddrinfo(found);
  address.host = dotted;
  return true;
}

// The WebSocket opening handshake (RFC 6455 section 4): the HTTP upgrade request a client
// sends, the server's checks of it and its answers, and the client's check of the answer.
// Also which page Origins a server lets in (a browser always names the page that opens a
// WebSocket; other clients send none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net::protocol::ws {

// A request head larger than this is refused (431) before it is read further.
constexpr std::size_t MAX_HANDSHAKE_BYTES = 8192;

// Bytes up to and including the blank line that ends an HTTP head, 0 when it has not come yet.
std::size_t findHeadEnd(std::string_view bytes);

struct UpgradeRequest {
  std::string target;  // "/..." as sent
  std::string host;
  bool hasOrigin = false;
  std::string origin;
  std::string key;     // Sec-WebSocket-Key
  // The last address of X-Forwarded-For, as a reverse proxy on this machine names the player
  // (trusted only from a loopback peer); empty when none.
  std::string forwardedFor;
};

struct ParsedUpgrade {
  int status = 400;    // 0 when the request is a good upgrade; else the HTTP status to answer
  std::string error;   // what was wrong, for the answer's body and the log
  UpgradeRequest request;
};
ParsedUpgrade parseUpgradeRequest(std::string_view head);

// Sec-WebSocket-Accept for a key: base64 of SHA-1 of the key and the protocol's GUID.
std::string acceptFor(std::string_view key);
std::string switchingProtocolsResponse(std::string_view key);
// An HTTP refusal with a one-line plain-text body; the connection closes after it.
std::string refusalResponse(int status, std::string_view reason);

// Client side: the request for `target` at `host` ("HOST:PORT"), and the check of the answer
// head ("" when it accepts the upgrade with the right Sec-WebSocket-Accept).
std::string upgradeRequest(std::string_view host, std::string_view target, std::string_view key,
                           std::string_view origin = {});
std::string checkUpgradeResponse(std::string_view head, std::string_view key);
// base64 of 16 bytes, as a client's key.
std::string keyFromBytes(std::span<const std::uint8_t, 16> bytes);

// "scheme://host[:port]" in lower case, without the scheme's default port; "" when `origin` is
// not of that form (the opaque "null" of a sandboxed or file page, for one).
std::string normalizeOrigin(std::string_view origin);
// A page served from this machine: http(s) on localhost, 127.0.0.0/8 or [::1].
bool isLoopbackOrigin(std::string_view origin);
// Whether a request may upgrade. No Origin header: not a browser, let in (the Origin guards
// browsers' users against foreign pages; any other client can send what it likes). With an
// Origin: one of `allowed` ("*" lets every page in); with no list, only loopback pages.
bool originAllowed(const UpgradeRequest& request, const std::vector<std::string>& allowed);

// Exposed for tests: SHA-1 of `bytes`, and base64.
std::array<std::uint8_t, 20> sha1(std::string_view bytes);
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace net::protocol::ws

// The WebSocket opening handshake; see websocket_handshake.h.
#include "net/protocol/websocket_handshake.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace net::protocol::ws {
namespace {

constexpr std::string_view GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value holds `token` (case-insensitive).
bool hasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const auto comma = value.find(',');
    const std::string_view item = trim(value.substr(0, comma));
    if (lower(item) == token) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A key is base64 of exactly 16 bytes: 22 characters and "==".
bool validKey(std::string_view key) {
  if (key.size() != 24 || key[22] != '=' || key[23] != '=') return false;
  for (std::size_t i = 0; i < 22; ++i)
    if (base64Value(key[i]) < 0) return false;
  return (base64Value(key[21]) & 0x0f) == 0;  // the unused low bits are zero
}

struct Head {
  std::string_view startLine;
  std::vector<std::pair<std::string, std::string_view>> fields;  // lower-case name, value
  bool ok = true;
};

Head splitHead(std::string_view head) {
  Head out;
  std::size_t pos = head.find("\r\n");
  if (pos == std::string_view::npos) {
    out.ok = false;
    return out;
  }
  out.startLine = head.substr(0, pos);
  pos += 2;
  while (pos < head.size()) {
    const std::size_t end = head.find("\r\n", pos);
    if (end == std::string_view::npos || end == pos) break;  // the blank line
    const std::string_view line = head.substr(pos, end - pos);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t') {
      out.ok = false;  // no field name, or an obsolete folded line
      return out;
    }
    out.fields.emplace_back(lower(line.substr(0, colon)), trim(line.substr(colon + 1)));
    pos = end + 2;
  }
  return out;
}

// The one value of a field, or how many times it came (0 or > 1) in `count`.
std::string_view field(const Head& head, std::string_view name, int& count) {
  std::string_view value;
  count = 0;
  for (const auto& [n, v] : head.fields) {
    if (n != name) continue;
    value = v;
    ++count;
  }
  return value;
}

// Every value of a field that may repeat, joined as one list.
std::string listField(const Head& head, std::string_view name) {
  std::string out;
  for (const auto& [n, v] : head.fields) {
    if (n != name) continue;
    if (!out.empty()) out += ',';
    out += v;
  }
  return out;
}

}  // namespace

std::size_t findHeadEnd(std::string_view bytes) {
  const auto end = bytes.find("\r\n\r\n");
  return end == std::string_view::npos ? 0 : end + 4;
}

ParsedUpgrade parseUpgradeRequest(std::string_view text) {
  ParsedUpgrade out;
  const Head head = splitHead(text);
  if (!head.ok) {
    out.error = "malformed HTTP request";
    return out;
  }
  const std::string_view line = head.startLine;
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    out.error = "malformed request line";
    return out;
  }
  if (line.substr(0, sp1) != "GET") {
    out.status = 405;
    out.error = "only GET upgrades to a WebSocket";
    return out;
  }
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" || target.empty() || target.front() != '/') {
    out.error = "not an HTTP/1.1 request for a path";
    return out;
  }
  int count = 0;
  const std::string_view host = field(head, "host", count);
  if (count != 1) {
    out.error = "no single Host header";
    return out;
  }
  if (!hasToken(listField(head, "upgrade"), "websocket") || !hasToken(listField(head, "connection"), "upgrade")) {
    out.status = 426;
    out.error = "this port speaks WebSocket only (Upgrade: websocket)";
    return out;
  }
  const std::string_view wsVersion = field(head, "sec-websocket-version", count);
  if (count != 1 || wsVersion != "13") {
    out.status = 426;
    out.error = "WebSocket version 13 only";
    return out;
  }
  const std::string_view key = field(head, "sec-websocket-key", count);
  if (count != 1 || !validKey(key)) {
    out.error = "Sec-WebSocket-Key is not base64 of 16 bytes";
    return out;
  }
  const std::string_view origin = field(head, "origin", count);
  if (count > 1) {
    out.error = "more than one Origin header";
    return out;
  }
  out.request.target = std::string(target);
  out.request.host = std::string(host);
  out.request.hasOrigin = count == 1;
  out.request.origin = std::string(origin);
  out.request.key = std::string(key);
  const std::string forwarded = listField(head, "x-forwarded-for");
  out.request.forwardedFor = std::string(trim(std::string_view(forwarded).substr(forwarded.rfind(',') + 1)));
  out.status = 0;
  return out;
}

std::string acceptFor(std::string_view key) {
  std::string joined(key);
  joined += GUID;
  const auto digest = sha1(joined);
  return base64(digest);
}

std::string switchingProtocolsResponse(std::string_view key) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         acceptFor(key) + "\r\n\r\n";
}

std::string refusalResponse(int status, std::string_view reason) {
  const char* phrase = status == 403   ? "Forbidden"
                       : status == 405 ? "Method Not Allowed"
                       : status == 426 ? "Upgrade Required"
                       : status == 431 ? "Request Header Fields Too Large"
                       : status == 503 ? "Service Unavailable"
                                       : "Bad Request";
  const std::string body = std::string(reason) + "\n";
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + phrase + "\r\n";
  if (status == 426) out += "Sec-WebSocket-Version: 13\r\nUpgrade: websocket\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
  return out;
}

std::string upgradeRequest(std::string_view host, std::string_view target, std::string_view key, std::string_view origin) {
  std::string out = "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + std::string(key) +
                    "\r\nSec-WebSocket-Version: 13\r\n";
  if (!origin.empty()) out += "Origin: " + std::string(origin) + "\r\n";
  return out + "\r\n";
}

std::string checkUpgradeResponse(std::string_view text, std::string_view key) {
  const Head head = splitHead(text);
  if (!head.ok) return "malformed HTTP answer";
  if (head.startLine.substr(0, 13) != "HTTP/1.1 101 ") return "the server refused the upgrade: " + std::string(head.startLine);
  if (!hasToken(listField(head, "upgrade"), "websocket") || !hasToken(listField(head, "connection"), "upgrade"))
    return "the answer does not upgrade to a WebSocket";
  int count = 0;
  const std::string_view accept = field(head, "sec-websocket-accept", count);
  if (count != 1 || accept != acceptFor(key)) return "wrong Sec-WebSocket-Accept";
  if (field(head, "sec-websocket-extensions", count); count != 0) return "an extension that was not asked for";
  return {};
}

std::string keyFromBytes(std::span<const std::uint8_t, 16> bytes) { return base64(bytes); }

std::string normalizeOrigin(std::string_view origin) {
  const auto sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  const std::string scheme = lower(origin.substr(0, sep));
  std::string rest = lower(origin.substr(sep + 3));
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) return {};
  for (const char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  // The default port says nothing: "http://a:80" is "http://a".
  const std::string defaultPort = scheme == "http" ? ":80" : scheme == "https" ? ":443" : "";
  if (!defaultPort.empty() && rest.size() > defaultPort.size() && rest.ends_with(defaultPort) && rest.back() != ']')
    rest.resize(rest.size() - defaultPort.size());
  return scheme + "://" + rest;
}

bool isLoopbackOrigin(std::string_view origin) {
  const std::string o = normalizeOrigin(origin);
  std::string_view rest;
  if (o.starts_with("http://")) rest = std::string_view(o).substr(7);
  else if (o.starts_with("https://")) rest = std::string_view(o).substr(8);
  else return false;
  if (rest.starts_with("[::1]")) return rest.size() == 5 || rest[5] == ':';
  const std::string_view hostPart = rest.substr(0, rest.find(':'));
  if (hostPart == "localhost") return true;
  // 127.a.b.c, digits only.
  if (!hostPart.starts_with("127.")) return false;
  int dots = 0;
  for (const char c : hostPart) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}

bool originAllowed(const UpgradeRequest& request, const std::vector<std::string>& allowed) {
  if (!request.hasOrigin) return true;
  if (allowed.empty()) return isLoopbackOrigin(request.origin);
  const std::string origin = normalizeOrigin(request.origin);
  for (const std::string& a : allowed) {
    if (a == "*") return true;
    if (!origin.empty() && normalizeOrigin(a) == origin) return true;
  }
  return false;
}

// ---- SHA-1 (FIPS 180-4) and base64, for the handshake's accept value ----

std::array<std::uint8_t, 20> sha1(std::string_view bytes) {
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  for (int k = 7; k >= 0; --k) data.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  const auto rotl = [](std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[80];
    for (std::size_t i = 0; i < 16; ++i)
      w[i] = (std::uint32_t{data[block + 4 * i]} << 24) | (std::uint32_t{data[block + 4 * i + 1]} << 16) |
             (std::uint32_t{data[block + 4 * i + 2]} << 8) | data[block + 4 * i + 3];
    for (std::size_t i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (std::size_t i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
      else f = b ^ c ^ d, k = 0xCA62C1D6u;
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<std::uint8_t, 20> out{};
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * k));
  return out;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += ALPHABET[(n >> 18) & 63];
    out += ALPHABET[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
  }
  return out;
}

}  // namespace net::protocol::ws

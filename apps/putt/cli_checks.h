// Checks for the game's command-line values that CLI11's own range checks let through: "nan"
// passes every comparison, "inf" and "1e999" are numbers to a range check, and an address is
// only a string to it.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace putt_cli {

// True when `text` is a whole decimal number (no sign) from 1 to 65535.
inline bool isPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  const long port = std::stol(text);
  return port >= 1 && port <= 65535;
}

// A host name or IPv4 address: dot-separated labels of letters, digits and '-', each 1 to 63
// characters, not starting or ending with '-', 253 characters at most.
inline bool isHost(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string label = text.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    start = dot + 1;
  }
  return true;
}

// "" when `text` is HOST:PORT, or ws://HOST:PORT[/PATH] (a server's WebSocket listener), else
// the reason.
inline std::string checkHostPort(const std::string& whole) {
  std::string text = whole;
  if (text.rfind("ws://", 0) == 0) {
    text = text.substr(5);
    text = text.substr(0, text.find('/'));
  }
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return "\"" + text + "\" is not HOST:PORT";
  if (!isHost(text.substr(0, colon))) return "\"" + text.substr(0, colon) + "\" is not a host name or address";
  if (!isPort(text.substr(colon + 1))) return "\"" + text.substr(colon + 1) + "\" is not a port (1 to 65535)";
  return {};
}

// A number that is finite and greater than zero (or zero too, with `allowZero`).
inline CLI::Validator finiteNumber(bool allowZero) {
  return CLI::Validator(
      [allowZero](std::string& text) -> std::string {
        double value = 0.0;
        std::size_t used = 0;
        try {
          value = std::stod(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != text.size() || !std::isfinite(value))
          return "\"" + text + "\" is not a finite number";
        if (value < 0.0 || (!allowZero && value == 0.0))
          return "\"" + text + "\" must be " + (allowZero ? "0 or more" : "more than 0");
        return {};
      },
      allowZero ? "FINITE >= 0" : "FINITE > 0");
}

// Seconds of one frame: a finite number of at least a microsecond. A shorter frame would make
// any run for a time never end (1e-46 even rounds to a frame of no time at all).
inline CLI::Validator frameSeconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string why = finiteNumber(false)(text);
        if (!why.empty()) return why;
        if (std::stod(text) < 1e-6) return "\"" + text + "\" is shorter than a frame may be (at least 0.000001 s)";
        return {};
      },
      "SECONDS >= 0.000001");
}

inline CLI::Validator hostPort() {
  return CLI::Validator([](std::string& text) { return checkHostPort(text); }, "HOST:PORT");
}

}  // namespace putt_cli

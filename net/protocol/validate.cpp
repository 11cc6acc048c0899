// UTF-8 and control-character checks for text sent by clients.
#include "net/protocol/validate.h"

#include <cstdint>

namespace net::protocol {

bool isCleanText(std::string_view text, std::size_t maxBytes, bool allowEmpty) {
  if (text.size() > maxBytes) return false;
  if (text.empty()) return allowEmpty;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
    if (lead < 0x80u) {
      codePoint = lead;
      length = 1;
    } else if ((lead & 0xe0u) == 0xc0u) {
      codePoint = lead & 0x1fu;
      length = 2;
    } else if ((lead & 0xf0u) == 0xe0u) {
      codePoint = lead & 0x0fu;
      length = 3;
    } else if ((lead & 0xf8u) == 0xf0u) {
      codePoint = lead & 0x07u;
      length = 4;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    static constexpr std::uint32_t MIN_FOR_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < MIN_FOR_LENGTH[length] || codePoint > 0x10ffffu) return false;
    if (codePoint >= 0xd800u && codePoint <= 0xdfffu) return false;
    if (codePoint < 0x20u || (codePoint >= 0x7fu && codePoint <= 0x9fu)) return false;
    i += length;
  }
  return true;
}

}  // namespace net::protocol

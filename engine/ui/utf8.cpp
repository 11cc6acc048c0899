// UTF-8 decoding and encoding; see utf8.h.
#include "engine/ui/utf8.h"

#include <cstdint>

namespace engine::utf8 {

// Converts between UTF-8 bytes and code points with shifts and masks. decode reads the sequence
// length from the lead byte, then folds in six bits from each continuation byte; encode goes the
// other way, handing one code point at a time to append.
bool decode(std::string_view text, std::u32string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    // A sequence cut short by the end of the text fails here, which keeps text[i + k] below in
    // bounds.
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1fu) : length == 3 ? (lead & 0x0fu) : (lead & 0x07u);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      // For the bytes C3 A9, the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
      c = (c << 6) | (next & 0x3fu);
    }
    out.push_back(c);
    i += length;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::string encode(const std::u32string& text) {
  std::string out;
  // A lower bound: non-ASCII text takes more bytes and may still grow the string.
  out.reserve(text.size());
  for (char32_t c : text) append(out, c);
  return out;
}

}  // namespace engine::utf8

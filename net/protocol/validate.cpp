// UTF-8 and control-character checks for text sent by clients.
#include "net/protocol/validate.h"

#include <cmath>
#include <cstdint>

namespace net::protocol {

// Decodes one code point per round of the loop and judges that value rather than the raw bytes.
// The limit counts bytes, so "é" uses up two of maxBytes.
bool isCleanText(std::string_view text, std::size_t maxBytes, bool allowEmpty) {
  if (text.size() > maxBytes) return false;
  if (text.empty()) return allowEmpty;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
    // The high bits of the first byte give the sequence length, and the mask keeps its data bits:
    // 0xC3 is 110 00011, a two-byte sequence starting with the value 3.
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
      // A continuation byte (10xxxxxx) with no lead before it, or a byte from 0xF8 up, which
      // starts no UTF-8 sequence.
      return false;
    }
    // Guards the reads of text[i + k] below when the text ends in the middle of a character.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xc0u) != 0x80u) return false;
      // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9, "é".
      codePoint = (codePoint << 6) | (next & 0x3fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    static constexpr std::uint32_t MIN_FOR_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, a '/' spelled in two bytes; being below 0x80, it is refused.
    if (codePoint < MIN_FOR_LENGTH[length] || codePoint > 0x10ffffu) return false;
    if (codePoint >= 0xd800u && codePoint <= 0xdfffu) return false;
    // Testing the code point catches U+0085 sent as C2 85, without tripping over a byte 0x85
    // inside some other character.
    if (codePoint < 0x20u || (codePoint >= 0x7fu && codePoint <= 0x9fu)) return false;
    i += length;
  }
  return true;
}


namespace {

// Decodes the code points of text already checked by isCleanText.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit&& visit) {
  // Nothing here checks bounds or continuation bytes, so text that has not passed isCleanText
  // could be read past its end.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80u ? 1 : (lead & 0xe0u) == 0xc0u ? 2 : (lead & 0xf0u) == 0xe0u ? 3 : 4;
    std::uint32_t codePoint = length == 1 ? lead : length == 2 ? (lead & 0x1fu) : length == 3 ? (lead & 0x0fu) : (lead & 0x07u);
    for (std::size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3fu);
    visit(codePoint);
    i += length;
  }
}

// Invisible or reordering characters: Unicode's format characters (Cf) that can turn up in a
// name, the line and paragraph separators, and the fillers that draw as nothing.
bool isHiddenCharacter(std::uint32_t c) {
  // The range starting at U+2028 stops at U+202E because U+202F is a space, handled by isSpace.
  // Joiners and variation selectors are included, so an emoji built with U+200D or U+FE0F makes a
  // name fail.
  return c == 0x00ad || c == 0x034f || c == 0x061c || c == 0x115f || c == 0x1160 || c == 0x17b4 ||
         c == 0x17b5 || c == 0x180e || (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
         (c >= 0x2060 && c <= 0x206f) || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff ||
         c == 0xffa0 || (c >= 0xfff9 && c <= 0xfffb) || (c >= 0x1d173 && c <= 0x1d17a) ||
         (c >= 0xe0000 && c <= 0xe0fff);
}

// Tabs and line breaks are absent because isCleanText has already refused them as control
// characters.
bool isSpace(std::uint32_t c) {
  return c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

}  // namespace

bool isCleanName(std::string_view text, std::size_t maxBytes) {
  // This has to come first: it also rejects empty text and makes the unchecked decoding below
  // valid.
  if (!isCleanText(text, maxBytes, false)) return false;
  bool hidden = false;
  bool visible = false;
  forEachCodePoint(text, [&](std::uint32_t c) {
    hidden = hidden || isHiddenCharacter(c);
    visible = visible || !isSpace(c);
  });
  // One non-space character is enough to be visible, but a single hidden one anywhere vetoes the
  // name. "a b" passes, while a lone U+3000 does not.
  return visible && !hidden;
}

bool isTemplateName(std::string_view name, std::size_t maxBytes) {
  // The empty test must stay in front, since front() and back() are undefined on an empty view.
  if (name.empty() || name.size() > maxBytes || name.front() == '/' || name.back() == '/') return false;
  char previous = '/';
  for (const char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                      c == '_' || c == '-' || c == '(' || c == ')';
    // A slash is accepted only after a non-slash, so "a//b" fails at its second slash. A dot is in
    // neither set, which rules out "../x".
    if (!word && !(c == '/' && previous != '/')) return false;
    previous = c;
  }
  return true;
}

bool isFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool isFinite(glm::quat q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// NaN and both infinities count as not finite. Kinds not tested here fall through to true.
bool isFinite(const Value& value) {
  if (const auto* f = std::get_if<float>(&value)) return std::isfinite(*f);
  if (const auto* d = std::get_if<double>(&value)) return std::isfinite(*d);
  if (const auto* v = std::get_if<glm::vec3>(&value)) return isFinite(*v);
  if (const auto* q = std::get_if<glm::quat>(&value)) return isFinite(*q);
  return true;
}

// Only values are examined, not keys; an empty table passes.
bool isFinite(const Properties& properties) {
  for (const auto& [key, value] : properties)
    if (!isFinite(value)) return false;
  return true;
}

}  // namespace net::protocol

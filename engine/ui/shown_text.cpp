// The drawn form of a line of text; see shown_text.h.
#include "engine/ui/shown_text.h"

#include <algorithm>

#include "engine/ui/arabic_shaping.h"
#include "engine/ui/display_order.h"
#include "engine/ui/utf8.h"

namespace engine {

bool isInvisibleFormat(char32_t c) {
  return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string shownText(std::string_view line) {
  std::u32string codePoints;
  if (!utf8::decode(line, codePoints)) return std::string(line);
  // Joining reads the line in logical order, with its joiners still in it.
  std::u32string shaped = shapeArabic(codePoints);
  // The isolates stay for the reading order, which drops them.
  shaped.erase(std::remove_if(shaped.begin(), shaped.end(),
                              [](char32_t c) { return isInvisibleFormat(c) && !(c >= 0x2066 && c <= 0x2069); }),
               shaped.end());
  return displayOrder(utf8::encode(shaped));
}

}  // namespace engine

// What a line of text looks like once it is drawn glyph by glyph, as the GUI draws: Arabic
// letters in their joined shapes (arabic_shaping.h), right-to-left runs in reading order
// (display_order.h), and the invisible format characters taken out (zero-width spaces and
// joiners, direction marks, variation selectors, tags), which such drawing would show as
// boxes. Text that is not UTF-8 comes back as it is.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string shownText(std::string_view line);

// Whether `c` is a format character that takes no room and draws nothing.
bool isInvisibleFormat(char32_t c);

}  // namespace engine

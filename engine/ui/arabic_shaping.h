// The joined shapes of Arabic letters: a line of text in reading order, each Arabic letter
// replaced by its isolated, final, initial or medial form (the presentation forms every
// Arabic font carries), and lam followed by alef by their ligature. Fonts drawn glyph by glyph
// then show Arabic words joined, as they are written.
//
// A letter joins the letters beside it that join on that side; vowel marks between two
// letters do not break the join, a zero-width non-joiner does, a zero-width joiner or a
// tatweel carries it. Letters without presentation forms, and all other text, are left as
// they are.
#pragma once

#include <string>

namespace engine {

std::u32string shapeArabic(const std::u32string& line);

}  // namespace engine

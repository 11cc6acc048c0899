// UTF-8 to code points and back, for the text passes of the UI (reading order, Arabic
// joining): strict, so that text which is not UTF-8 is drawn as it is rather than guessed at.
#pragma once

#include <string>
#include <string_view>

namespace engine::utf8 {

// The code points of `text`; false (and `out` unspecified) on a malformed sequence.
bool decode(std::string_view text, std::u32string& out);
void append(std::string& out, char32_t c);
std::string encode(const std::u32string& text);

}  // namespace engine::utf8

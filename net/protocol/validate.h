// Checks on the text a client sends (nicknames, room names, game versions, property keys):
// valid UTF-8, no control characters, within a byte length.
#pragma once

#include <cstddef>
#include <string_view>

namespace net::protocol {

// True when `text` is valid UTF-8 of at most `maxBytes` bytes with no control characters
// (U+0000..U+001F, U+007F..U+009F). An empty text passes when `allowEmpty`.
bool isCleanText(std::string_view text, std::size_t maxBytes, bool allowEmpty);

}  // namespace net::protocol

// Checks on what a client sends: text (nicknames, room names, game versions, property keys)
// is valid UTF-8 without control characters within a byte length; names are also visible and
// free of characters that hide or reorder text; template names keep to the game's characters;
// numbers in positions and properties are finite.
#pragma once

#include <cstddef>
#include <string_view>

#include "net/value.h"

namespace net::protocol {

// True when `text` is valid UTF-8 of at most `maxBytes` bytes with no control characters
// (U+0000..U+001F, U+007F..U+009F). An empty text passes when `allowEmpty`.
bool isCleanText(std::string_view text, std::size_t maxBytes, bool allowEmpty);

// True when `text` is clean text (above) that a player could read as a name: not empty, not
// blank (only spaces of any kind), and free of characters that are invisible or that reorder or
// hide the text around them (bidirectional controls, zero-width and other format characters,
// line and paragraph separators, filler characters).
bool isCleanName(std::string_view text, std::size_t maxBytes);

// True when `name` is a template name the game can use: 1 to `maxBytes` bytes of
// letters, digits, spaces, '_', '-', '(' and ')', in segments separated by single '/'
// (no empty segment, no leading or trailing '/'), so nothing like "../x" ever reaches a client.
bool isTemplateName(std::string_view name, std::size_t maxBytes);

// True when every number in the value (a float, a double, each part of a vector or rotation)
// is finite; ints, bools and strings are.
bool isFinite(const Value& value);
bool isFinite(const Properties& properties);
bool isFinite(glm::vec3 v);
bool isFinite(glm::quat q);

}  // namespace net::protocol

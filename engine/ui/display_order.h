// The order in which a line of text is drawn, left to right, when it holds right-to-left
// script (Hebrew, Arabic): a small form of Unicode's bidirectional algorithm, enough for names,
// labels and messages.
//
// The line's direction is that of its first strong character. Right-to-left letters run right
// to left; Latin (and other left-to-right) words and numbers inside them keep their own order;
// spaces and punctuation between two runs of one direction go with them, otherwise with the
// line; combining marks stay on their letter; brackets in a right-to-left run are mirrored.
// Text without right-to-left letters comes back unchanged. A run between an isolate (U+2066 to
// U+2068) and U+2069 is ordered on its own by the same rules and stands in the line as one
// neutral character, so a name inside a message (isolated(), below) neither turns the
// message's direction nor mixes with its words; the isolate marks are dropped. Explicit
// embeddings and overrides are not followed (names may not carry them).
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string displayOrder(std::string_view line);

// `text` between a first-strong isolate and its end, to put a player's name into a message;
// unchanged when it holds no right-to-left letter (it cannot turn the message's order then).
std::string isolated(std::string_view text);

}  // namespace engine

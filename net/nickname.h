// The one rule for a player's nickname, on the client (the profile) and on the server (Hello,
// SetNickname): counted in characters as a person sees them (grapheme clusters: a letter with
// its accents, an emoji with its skin tone or its joined parts, a flag, a Hangul syllable), not
// in bytes, so a name in any script has the same room.
//
// A nickname is valid UTF-8 without control characters, 1 to `maxCharacters` characters, and
// every character of it shows: none is blank on its own (the braille blank U+2800, the object
// replacement U+FFFC, the replacement character U+FFFD, Hangul fillers), none is a mark with
// nothing to sit on (a name that starts with a combining mark), and no invisible or reordering
// character is in it (bidirectional controls, zero-width spaces and other format characters),
// except the joiners and variation selectors inside a character (emoji sequences, ZWNJ in
// Persian). A name of spaces alone is refused; spaces at either end are the profile's to trim.
//
// Clusters follow Unicode's extended grapheme rules for the marks of the major scripts,
// emoji modifiers and ZWJ sequences, regional-indicator flags and Hangul jamo; a mark outside
// the table counts as a character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

constexpr std::size_t MAX_NICKNAME_CHARACTERS = 16;  // what a player may type
constexpr std::size_t MAX_NICKNAME_BYTES = 160;      // so that 16 long emoji sequences fit

enum class NicknameProblem { None, Empty, TooLong, NotText, Invisible };

struct NicknameCheck {
  NicknameProblem problem = NicknameProblem::None;
  std::size_t characters = 0;  // grapheme clusters (when the text is valid UTF-8)
  bool ok() const { return problem == NicknameProblem::None; }
};

NicknameCheck checkNickname(std::string_view name, std::size_t maxCharacters = MAX_NICKNAME_CHARACTERS,
                            std::size_t maxBytes = MAX_NICKNAME_BYTES);
// Grapheme clusters in valid UTF-8 (0 for text that is not).
std::size_t countCharacters(std::string_view text);
// What to tell a player whose name is refused, e.g. "A name has at most 16 characters".
std::string nicknameProblemText(NicknameProblem problem, std::size_t maxCharacters = MAX_NICKNAME_CHARACTERS);

}  // namespace net

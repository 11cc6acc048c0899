// The nickname rule shared by the profile and the server: names in any script count the
// characters a person sees, and a name that would show as nothing is refused.
#include <gtest/gtest.h>

#include <string>

#include "net/nickname.h"

namespace {

using net::NicknameProblem;

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Nickname, CountsWhatAPersonSeesInEveryScriptAndRefusesWhatShowsAsNothing) {
  const struct {
    std::string name;
    NicknameProblem problem;
    std::size_t characters;  // when accepted
  } cases[] = {
      {"Ann", NicknameProblem::None, 3},
      {"Zo\u00eb", NicknameProblem::None, 3},
      {"Zoe\u0308", NicknameProblem::None, 3},                         // e and its diaeresis
      {"\u0391\u03bb\u03ad\u03be\u03b7\u03c2", NicknameProblem::None, 6},  // Greek
      {"\u0414\u043c\u0438\u0442\u0440\u0438\u0439", NicknameProblem::None, 7},  // Cyrillic
      {"\u05e0\u05d5\u05e2\u05d4", NicknameProblem::None, 4},                    // Hebrew
      {"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", NicknameProblem::None, 4},  // Hebrew with its points
      {"\u0645\u062d\u0645\u062f", NicknameProblem::None, 4},                    // Arabic
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645", NicknameProblem::None, 7},  // Persian, with ZWNJ
      {"\u3055\u304f\u3089", NicknameProblem::None, 3},                          // Japanese kana
      {"\u304b\u3099\u3063\u3053\u3046", NicknameProblem::None, 4},               // ka + combining voiced mark
      {"\u5c71\u7530\u592a\u90ce", NicknameProblem::None, 4},                    // kanji
      {"\ud55c\uad6d\uc5b4", NicknameProblem::None, 3},                          // Hangul syllables
      {"\u1100\u1161\u11a8", NicknameProblem::None, 1},                          // one syllable of jamo
      {"\u0928\u092e\u0938\u094d\u0924\u0947", NicknameProblem::None, 4},         // Hindi
      {"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", NicknameProblem::None, 4},         // Thai
      {"\U0001F600\U0001F600\U0001F600", NicknameProblem::None, 3},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", NicknameProblem::None, 1},  // a family: one emoji
      {"\U0001F44D\U0001F3FD", NicknameProblem::None, 1},                        // with a skin tone
      {"\U0001F1EF\U0001F1F5\U0001F1EB\U0001F1F7", NicknameProblem::None, 2},    // two flags
      {"\u2764\uFE0F", NicknameProblem::None, 1},
      {times("\U0001F600", 9), NicknameProblem::None, 9},  // over 32 bytes, once refused
      {"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053\u3055", NicknameProblem::None, 11},
      {times("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 6), NicknameProblem::None, 6},
      {times("a", 16), NicknameProblem::None, 16},
      {times("a", 17), NicknameProblem::TooLong, 0},
      {times("\U0001F600", 17), NicknameProblem::TooLong, 0},
      {"", NicknameProblem::Empty, 0},
      {"   ", NicknameProblem::Empty, 0},
      {"\u3000\u3000", NicknameProblem::Empty, 0},               // ideographic spaces
      {"\u2800\u2800\u2800", NicknameProblem::Invisible, 0},     // braille blanks
      {"A\u2800B", NicknameProblem::Invisible, 0},
      {"\u0301\u0301\u0301", NicknameProblem::Invisible, 0},     // marks on nothing
      {"\u0301abc", NicknameProblem::Invisible, 0},
      {"\uFFFC", NicknameProblem::Invisible, 0},                 // object replacement
      {"Ann\uFFFD", NicknameProblem::Invisible, 0},
      {"Ann\u200B", NicknameProblem::Invisible, 0},              // zero-width space
      {"\u202Enna", NicknameProblem::Invisible, 0},              // right-to-left override
      {"\u200D\u200D", NicknameProblem::Invisible, 0},           // joiners alone
      {"\u3164\u3164", NicknameProblem::Invisible, 0},           // Hangul fillers
      {"a\nb", NicknameProblem::NotText, 0},
      {"\xff\xfe", NicknameProblem::NotText, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const net::NicknameCheck check = net::checkNickname(c.name);
    EXPECT_EQ(check.problem, c.problem) << net::nicknameProblemText(check.problem);
    if (c.problem == NicknameProblem::None) {
      EXPECT_EQ(check.characters, c.characters);
    }
  }
  EXPECT_EQ(net::nicknameProblemText(NicknameProblem::TooLong), "A name has at most 16 characters");
}

}  // namespace

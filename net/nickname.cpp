// The nickname rule; see nickname.h.
#include "net/nickname.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/protocol/validate.h"

namespace net {

namespace {

// Judges nicknames by the characters a reader sees rather than by bytes or code points. Text is
// decoded from UTF-8 into code points, these are grouped into clusters that draw as one character,
// and the clusters are counted and inspected. The decoder does not validate, so both public entry
// points run protocol::isCleanText first. The range tables drive the grouping as well as the
// search for invisible characters.
struct Range {
  std::uint32_t first, last;
};

// Code points that extend the character before them: combining marks (nonspacing, enclosing
// and the spacing vowel signs of the Indic and South-East Asian scripts), the voiced-sound
// marks of kana, variation selectors, emoji skin tones, tag characters and ZWNJ.
constexpr Range EXTEND[] = {
    {0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x05bf, 0x05bf}, {0x05c1, 0x05c2}, {0x05c4, 0x05c5},
    {0x05c7, 0x05c7}, {0x0610, 0x061a}, {0x064b, 0x065f}, {0x0670, 0x0670}, {0x06d6, 0x06dc}, {0x06df, 0x06e4},
    {0x06e7, 0x06e8}, {0x06ea, 0x06ed}, {0x0711, 0x0711}, {0x0730, 0x074a}, {0x07a6, 0x07b0}, {0x07eb, 0x07f3},
    {0x0816, 0x082d}, {0x0859, 0x085b}, {0x08d3, 0x08e1}, {0x08e3, 0x0903}, {0x093a, 0x093c}, {0x093e, 0x094f},
    {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09bc, 0x09bc}, {0x09be, 0x09cd}, {0x09d7, 0x09d7},
    {0x09e2, 0x09e3}, {0x0a01, 0x0a03}, {0x0a3c, 0x0a51}, {0x0a70, 0x0a71}, {0x0a75, 0x0a75}, {0x0a81, 0x0a83},
    {0x0abc, 0x0abc}, {0x0abe, 0x0acd}, {0x0ae2, 0x0ae3}, {0x0b01, 0x0b03}, {0x0b3c, 0x0b3c}, {0x0b3e, 0x0b57},
    {0x0b62, 0x0b63}, {0x0b82, 0x0b82}, {0x0bbe, 0x0bcd}, {0x0bd7, 0x0bd7}, {0x0c00, 0x0c04}, {0x0c3e, 0x0c56},
    {0x0c62, 0x0c63}, {0x0c81, 0x0c83}, {0x0cbc, 0x0cbc}, {0x0cbe, 0x0cd6}, {0x0ce2, 0x0ce3}, {0x0d00, 0x0d03},
    {0x0d3b, 0x0d3c}, {0x0d3e, 0x0d4d}, {0x0d57, 0x0d57}, {0x0d62, 0x0d63}, {0x0d82, 0x0d83}, {0x0dca, 0x0ddf},
    {0x0df2, 0x0df3}, {0x0e31, 0x0e31}, {0x0e34, 0x0e3a}, {0x0e47, 0x0e4e}, {0x0eb1, 0x0eb1}, {0x0eb4, 0x0ebc},
    {0x0ec8, 0x0ecd}, {0x0f18, 0x0f19}, {0x0f35, 0x0f35}, {0x0f37, 0x0f37}, {0x0f39, 0x0f39}, {0x0f3e, 0x0f3f},
    {0x0f71, 0x0f84}, {0x0f86, 0x0f87}, {0x0f8d, 0x0fbc}, {0x0fc6, 0x0fc6}, {0x102b, 0x103e}, {0x1056, 0x1059},
    {0x105e, 0x1060}, {0x1062, 0x1064}, {0x1067, 0x106d}, {0x1071, 0x1074}, {0x1082, 0x108d}, {0x108f, 0x108f},
    {0x109a, 0x109d}, {0x135d, 0x135f}, {0x1712, 0x1714}, {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773},
    {0x17b6, 0x17d3}, {0x17dd, 0x17dd}, {0x180b, 0x180d}, {0x1885, 0x1886}, {0x18a9, 0x18a9}, {0x1920, 0x193b},
    {0x1a17, 0x1a1b}, {0x1a55, 0x1a7f}, {0x1ab0, 0x1aff}, {0x1b00, 0x1b04}, {0x1b34, 0x1b44}, {0x1b6b, 0x1b73},
    {0x1b80, 0x1b82}, {0x1ba1, 0x1bad}, {0x1be6, 0x1bf3}, {0x1c24, 0x1c37}, {0x1cd0, 0x1cd2}, {0x1cd4, 0x1ce8},
    {0x1ced, 0x1ced}, {0x1cf4, 0x1cf4}, {0x1cf7, 0x1cf9}, {0x1dc0, 0x1dff}, {0x200c, 0x200c}, {0x20d0, 0x20ff},
    {0x2cef, 0x2cf1}, {0x2d7f, 0x2d7f}, {0x2de0, 0x2dff}, {0x302a, 0x302f}, {0x3099, 0x309a}, {0xa66f, 0xa672},
    {0xa674, 0xa67d}, {0xa69e, 0xa69f}, {0xa6f0, 0xa6f1}, {0xa802, 0xa802}, {0xa806, 0xa806}, {0xa80b, 0xa80b},
    {0xa823, 0xa827}, {0xa880, 0xa881}, {0xa8b4, 0xa8c5}, {0xa8e0, 0xa8f1}, {0xa926, 0xa92d}, {0xa947, 0xa953},
    {0xa980, 0xa983}, {0xa9b3, 0xa9c0}, {0xaa29, 0xaa36}, {0xaa43, 0xaa43}, {0xaa4c, 0xaa4d}, {0xaaeb, 0xaaef},
    {0xaaf5, 0xaaf6}, {0xabe3, 0xabea}, {0xabec, 0xabed}, {0xfb1e, 0xfb1e}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f},
    {0xff9e, 0xff9f}, {0x101fd, 0x101fd}, {0x1d165, 0x1d169}, {0x1d16d, 0x1d172}, {0x1d17b, 0x1d182},
    {0x1d185, 0x1d18b}, {0x1d1aa, 0x1d1ad}, {0x1e8d0, 0x1e8d6}, {0x1f3fb, 0x1f3ff}, {0xe0020, 0xe007f},
    {0xe0100, 0xe01ef},
};

// Characters that draw as nothing, or that hide or reorder the text around them. The zero-width
// joiner and the variation selectors are allowed inside a character (see validCharacters).
constexpr Range HIDDEN[] = {
    {0x00ad, 0x00ad}, {0x034f, 0x034f}, {0x061c, 0x061c}, {0x115f, 0x1160}, {0x17b4, 0x17b5}, {0x180e, 0x180e},
    {0x200b, 0x200b}, {0x200e, 0x200f}, {0x2028, 0x202e}, {0x2060, 0x206f}, {0x2800, 0x2800}, {0x3164, 0x3164},
    {0xfeff, 0xfeff}, {0xffa0, 0xffa0}, {0xfff9, 0xfffd}, {0x1d173, 0x1d17a}, {0xe0000, 0xe001f},
    {0xe0080, 0xe00ff}, {0xe01f0, 0xe0fff},
};

// Binary search, so a table must stay sorted by `first` and free of overlaps. upper_bound finds
// the first range starting after c, which leaves the one before it as the only candidate. In
// EXTEND, 0x0301 lands after {0x0300, 0x036f} and is inside it; 0x0400 gets the same candidate but
// lies past its end; 0x41 comes before all ranges and is rejected by the first test.
template <std::size_t N>
bool inRanges(const Range (&ranges)[N], std::uint32_t c) {
  const Range* end = ranges + N;
  const Range* it = std::upper_bound(ranges, end, c, [](std::uint32_t v, const Range& r) { return v < r.first; });
  return it != ranges && c <= (it - 1)->last;
}

// In neither table: isExtend adds it by hand, which also lets it pass the HIDDEN test inside a
// character.
constexpr std::uint32_t ZWJ = 0x200d;

bool isExtend(std::uint32_t c) { return c == ZWJ || inRanges(EXTEND, c); }
// The 26 flag letters; two in a row draw as one flag.
bool isRegionalIndicator(std::uint32_t c) { return c >= 0x1f1e6 && c <= 0x1f1ff; }
// Pictographs a ZWJ sequence joins (the emoji blocks, with the older symbol blocks).
bool isPictographic(std::uint32_t c) {
  return (c >= 0x2190 && c <= 0x21ff) || (c >= 0x2300 && c <= 0x23ff) || (c >= 0x2600 && c <= 0x27bf) ||
         (c >= 0x2b00 && c <= 0x2bff) || (c >= 0x1f000 && c <= 0x1faff) || c == 0x00a9 || c == 0x00ae;
}
// Spaces are allowed in a name; this only serves to find names made of nothing else.
bool isSpace(std::uint32_t c) {
  return c == 0x20 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

enum class Hangul { None, L, V, T, LV, LVT };
Hangul hangulOf(std::uint32_t c) {
  if ((c >= 0x1100 && c <= 0x115f) || (c >= 0xa960 && c <= 0xa97c)) return Hangul::L;
  if ((c >= 0x1160 && c <= 0x11a7) || (c >= 0xd7b0 && c <= 0xd7c6)) return Hangul::V;
  if ((c >= 0x11a8 && c <= 0x11ff) || (c >= 0xd7cb && c <= 0xd7fb)) return Hangul::T;
  // Precomposed syllables come in runs of 28 that share a lead and a vowel, the first of each run
  // having no trailing consonant. So 0xac00 (remainder 0) is LV, 0xac01 (1) is LVT, and 0xac1c
  // (28, remainder 0) is LV again.
  if (c >= 0xac00 && c <= 0xd7a3) return (c - 0xac00) % 28 == 0 ? Hangul::LV : Hangul::LVT;
  return Hangul::None;
}

// Takes the sequence length from the lead byte, keeps that byte's payload bits and adds six from
// each following byte. For C3 A9 the length is 2, the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
std::vector<std::uint32_t> codePoints(std::string_view text) {
  std::vector<std::uint32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80u ? 1 : (lead & 0xe0u) == 0xc0u ? 2 : (lead & 0xf0u) == 0xe0u ? 3 : 4;
    std::uint32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1fu) : length == 3 ? (lead & 0x0fu) : (lead & 0x07u);
    // The bound on i + k keeps a sequence cut short at the end from being read past the text.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3fu);
    out.push_back(c);
    i += length;
  }
  return out;
}

// Whether a character boundary falls between `before` and `c` (the code points so far of the
// current character in `cluster`, `riCount` regional indicators in a row before `c`).
bool breaksBefore(const std::vector<std::uint32_t>& cluster, std::uint32_t c, int riCount) {
  if (cluster.empty()) return true;
  const std::uint32_t before = cluster.back();
  // Comes before the other rules, so a mark or joiner stays with whatever precedes it, even a
  // space.
  if (isExtend(c)) return false;
  // A joiner binds a pictograph only if the cluster already has one: two emoji with a ZWJ between
  // them are one character, while a letter, a ZWJ and an emoji are two.
  if (before == ZWJ && isPictographic(c)) {
    for (std::uint32_t p : cluster)
      if (isPictographic(p)) return false;
  }
  // Letters pair up from the start of the run. In a run of four, the second sees a count of 1 and
  // joins, the third sees 2 and breaks, the fourth sees 3 and joins: two flags.
  if (isRegionalIndicator(before) && isRegionalIndicator(c)) return riCount % 2 == 0;
  // Jamo that build one syllable stay together: 0x1112, 0x1161, 0x11ab are L, V, T, and neither
  // step between them breaks.
  const Hangul a = hangulOf(before), b = hangulOf(c);
  if (a == Hangul::L && (b == Hangul::L || b == Hangul::V || b == Hangul::LV || b == Hangul::LVT)) return false;
  if ((a == Hangul::LV || a == Hangul::V) && (b == Hangul::V || b == Hangul::T)) return false;
  if ((a == Hangul::LVT || a == Hangul::T) && b == Hangul::T) return false;
  return true;
}

std::vector<std::vector<std::uint32_t>> clusters(std::string_view text) {
  std::vector<std::vector<std::uint32_t>> out;
  int riCount = 0;
  for (std::uint32_t c : codePoints(text)) {
    // The empty test has to come first, as back() needs an element.
    if (out.empty() || breaksBefore(out.back(), c, riCount)) out.emplace_back();
    // Updated after the break decision, which needs the count before c. It carries on across
    // clusters and returns to 0 at any other code point.
    riCount = isRegionalIndicator(c) ? riCount + 1 : 0;
    out.back().push_back(c);
  }
  return out;
}

}  // namespace

std::size_t countCharacters(std::string_view text) {
  // Text that fails the check counts as 0, the same result as for empty text.
  if (!protocol::isCleanText(text, text.size(), true)) return 0;
  return clusters(text).size();
}

// Reports the first problem found, in the order of the tests below. The character count is set
// only once the text has passed the text check, and stays set when a later test fails.
NicknameCheck checkNickname(std::string_view name, std::size_t maxCharacters, std::size_t maxBytes) {
  NicknameCheck check;
  if (name.empty()) {
    check.problem = NicknameProblem::Empty;
    return check;
  }
  if (!protocol::isCleanText(name, name.size(), false)) {
    check.problem = NicknameProblem::NotText;
    return check;
  }
  const auto characters = clusters(name);
  check.characters = characters.size();
  // Both limits are inclusive, and both are needed, as one character can be long: three four-byte
  // emoji joined by two three-byte ZWJs count as 1 but take 18 bytes.
  if (check.characters > maxCharacters || name.size() > maxBytes) {
    check.problem = NicknameProblem::TooLong;
    return check;
  }
  bool visible = false;
  for (const auto& character : characters) {
    // A character must start on something that shows; joiners and selectors only inside one.
    if (isExtend(character.front()) || inRanges(HIDDEN, character.front())) {
      check.problem = NicknameProblem::Invisible;
      return check;
    }
    // Looks inside the character too: "a" followed by U+034F is one cluster with a visible start,
    // yet the second code point is in HIDDEN.
    for (std::uint32_t c : character)
      if (inRanges(HIDDEN, c)) {
        check.problem = NicknameProblem::Invisible;
        return check;
      }
    // One character starting on something other than a space is enough; a name of three U+3000
    // passes the loop but ends as Empty below.
    visible = visible || !isSpace(character.front());
  }
  if (!visible) check.problem = NicknameProblem::Empty;
  return check;
}

std::string nicknameProblemText(NicknameProblem problem, std::size_t maxCharacters) {
  switch (problem) {
    case NicknameProblem::None: return {};
    case NicknameProblem::Empty: return "Enter a name";
    case NicknameProblem::TooLong: return "A name has at most " + std::to_string(maxCharacters) + " characters";
    case NicknameProblem::NotText: return "That name has characters that are not text";
    case NicknameProblem::Invisible: return "That name has a character that cannot be seen";
  }
  // Reached only by a value outside the enumerators above, which gives no text, just like None.
  return {};
}

}  // namespace net

// Drawing order of right-to-left text; see display_order.h.
#include "engine/ui/display_order.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/ui/utf8.h"

namespace engine {

namespace {

// Reorders one line for left-to-right drawing by giving each unit a level and reversing runs.
// displayOrder decodes the line, classes its code points with kindOf, gathers each letter with its
// marks into a Unit, and calls itself on isolated runs. Levels are then set in two passes, letters
// and numbers first, neutrals after, since neutrals depend on the kinds beside them. Odd levels
// run right to left, even ones left to right. The last steps reverse the runs and encode the
// result; isolated wraps a name so that displayOrder later treats it as such a run.
enum class Kind { Rtl, Ltr, Number, Neutral, Mark };

// kindOf asks this before it tests for numbers, so the digits U+0660 to U+0669 have to be left out
// here; otherwise they would be reversed like letters.
bool isRtl(std::uint32_t c) {
  return (c >= 0x0590 && c <= 0x05ff && !(c >= 0x0591 && c <= 0x05c7 && c != 0x05be && c != 0x05c0 && c != 0x05c3 &&
                                           c != 0x05c6)) ||
         (c >= 0x0600 && c <= 0x06ff && !(c >= 0x0610 && c <= 0x061a) && !(c >= 0x064b && c <= 0x065f) &&
          !(c >= 0x0660 && c <= 0x0669) && c != 0x0670) ||
         (c >= 0x0700 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfeff);
}

bool isMark(std::uint32_t c) {
  return (c >= 0x0300 && c <= 0x036f) || (c >= 0x0591 && c <= 0x05c7 && c != 0x05be && c != 0x05c0 && c != 0x05c3 &&
                                          c != 0x05c6) ||
         (c >= 0x0610 && c <= 0x061a) || (c >= 0x064b && c <= 0x065f) || c == 0x0670 || (c >= 0x1ab0 && c <= 0x1aff) ||
         (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe00 && c <= 0xfe0f) ||
         (c >= 0xfe20 && c <= 0xfe2f) || c == 0x200d;
}

// The order of the tests matters: U+200D and U+20D0 to U+20FF are marks but lie inside the neutral
// range below. Whatever no test claims counts as left-to-right.
Kind kindOf(std::uint32_t c) {
  if (isMark(c)) return Kind::Mark;
  if (isRtl(c)) return Kind::Rtl;
  if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06f0 && c <= 0x06f9)) return Kind::Number;
  // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61), while '['
  // (0x5b) becomes '{' (0x7b), just past 'z', and stays neutral.
  if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? Kind::Ltr : Kind::Neutral;
  if ((c >= 0x2000 && c <= 0x2bff) || (c >= 0x3000 && c <= 0x303f) || c == 0xa0 || (c >= 0xa1 && c <= 0xbf) ||
      c == 0xd7 || c == 0xf7)
    return Kind::Neutral;
  return Kind::Ltr;
}

std::uint32_t mirrored(std::uint32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    case 0xab: return 0xbb;
    case 0xbb: return 0xab;
    default: return c;
  }
}

struct Unit {  // a letter with its marks, or an isolated run already in drawing order
  std::vector<std::uint32_t> codePoints;
  Kind kind = Kind::Neutral;
  // 0 is left-to-right text in a left-to-right line, 1 is right-to-left, 2 is left-to-right text
  // inside a right-to-left line.
  int level = 0;
  // Set when an inner displayOrder call has already ordered and mirrored codePoints, so the output
  // step must not mirror them again.
  bool isolate = false;
};

constexpr char32_t FIRST_STRONG_ISOLATE = 0x2068;
constexpr char32_t POP_DIRECTIONAL_ISOLATE = 0x2069;

bool opensIsolate(char32_t c) { return c >= 0x2066 && c <= 0x2068; }  // left-to-right, right-to-left, first strong

}  // namespace

std::string displayOrder(std::string_view line) {
  std::u32string codePoints;
  if (!utf8::decode(line, codePoints)) return std::string(line);
  std::vector<Unit> units;
  bool anyRtl = false;
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    const char32_t c = codePoints[i];
    if (opensIsolate(c) || c == POP_DIRECTIONAL_ISOLATE) {
      if (c == POP_DIRECTIONAL_ISOLATE) continue;  // one without its opening: dropped
      // An isolated run (a name inside a message) is ordered on its own, then stands in the
      // line as one neutral character.
      std::size_t end = i + 1;
      // Nested openings are counted to find the matching end; without one, the run takes the rest
      // of the line.
      for (int depth = 1; end < codePoints.size(); ++end) {
        if (opensIsolate(codePoints[end])) ++depth;
        if (codePoints[end] == POP_DIRECTIONAL_ISOLATE && --depth == 0) break;
      }
      // The recursion resolves deeper isolates. All three openings act alike: the inner text takes
      // its direction from its own first strong letter.
      const std::string inner = displayOrder(utf8::encode(codePoints.substr(i + 1, end - i - 1)));
      std::u32string drawn;
      utf8::decode(inner, drawn);
      units.push_back({std::vector<std::uint32_t>(drawn.begin(), drawn.end()), Kind::Neutral, 0, true});
      anyRtl = true;  // the isolate's marks must go either way
      i = end;
      continue;
    }
    const Kind kind = kindOf(c);
    anyRtl = anyRtl || kind == Kind::Rtl;
    // Joining the unit before it keeps a mark on its letter when units are reversed. A mark with
    // nothing before it becomes a neutral unit of its own.
    if (kind == Kind::Mark && !units.empty()) {
      units.back().codePoints.push_back(c);
      continue;
    }
    units.push_back({{c}, kind == Kind::Mark ? Kind::Neutral : kind, 0, false});
  }
  // Past this point at least one unit exists, because anyRtl is set only where a unit is pushed;
  // dereferencing max_element's result relies on that.
  if (!anyRtl) return std::string(line);

  const auto firstStrong = std::find_if(units.begin(), units.end(),
                                        [](const Unit& u) { return u.kind == Kind::Rtl || u.kind == Kind::Ltr; });
  // Numbers and isolated runs are passed over, so a line that starts with 12 and goes on in Hebrew
  // is still right-to-left. With no strong letter the line is left-to-right.
  const int base = firstStrong != units.end() && firstStrong->kind == Kind::Rtl ? 1 : 0;
  // Strong letters and numbers take their levels; neutrals take their neighbours' when both
  // sides agree (a number counts as left-to-right there), else the line's.
  auto strongLevel = [&](const Unit& u) { return u.kind == Kind::Rtl ? 1 : (base == 1 ? 2 : 0); };
  for (Unit& u : units)
    if (u.kind != Kind::Neutral) u.level = strongLevel(u);
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].kind != Kind::Neutral) continue;
    std::size_t j = i;
    while (j < units.size() && units[j].kind == Kind::Neutral) ++j;
    // The ends of the line count as its base direction. In a right-to-left line, the space between
    // a Hebrew word and 12 sees 1 before and 0 after, so it takes the base and gets level 1.
    const int before = i > 0 ? (units[i - 1].kind == Kind::Rtl ? 1 : 0) : base;
    const int after = j < units.size() ? (units[j].kind == Kind::Rtl ? 1 : 0) : base;
    const int direction = before == after ? before : base;
    for (std::size_t k = i; k < j; ++k) units[k].level = direction == 1 ? 1 : (base == 1 ? 2 : 0);
    i = j - 1;
  }
  // Reverse every run at or above each level, from the highest down to 1.
  const int highest = std::max_element(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
                        return a.level < b.level;
                      })->level;
  // With capitals standing for Hebrew letters, "AB 12" has levels 1 1 1 2 2: pass 2 turns 12 into
  // 21, then pass 1 reverses the whole line to "12 BA", which puts the digits back in reading
  // order.
  for (int level = highest; level >= 1; --level) {
    for (std::size_t i = 0; i < units.size();) {
      if (units[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < units.size() && units[j].level >= level) ++j;
      std::reverse(units.begin() + static_cast<std::ptrdiff_t>(i), units.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  std::string out;
  out.reserve(line.size());
  // Order inside a unit is kept, so marks still follow their letter. At an odd level the unit's
  // first code point is mirrored: '(' at level 1 is written as ')'.
  for (const Unit& u : units)
    for (std::size_t k = 0; k < u.codePoints.size(); ++k)
      utf8::append(out, k == 0 && !u.isolate && u.level % 2 == 1 ? mirrored(u.codePoints[k]) : u.codePoints[k]);
  return out;
}

// Text that does not decode also comes back unmarked. Otherwise the bytes are copied as they are;
// ordering is left to a later displayOrder call on the whole message.
std::string isolated(std::string_view text) {
  std::u32string codePoints;
  if (!utf8::decode(text, codePoints) ||
      std::none_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return kindOf(c) == Kind::Rtl; }))
    return std::string(text);
  std::string out;
  utf8::append(out, FIRST_STRONG_ISOLATE);
  out += text;
  utf8::append(out, POP_DIRECTIONAL_ISOLATE);
  return out;
}

}  // namespace engine

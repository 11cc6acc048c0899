// The round's card in the saved data; see round_card.h.
#include "game/core/round_card.h"

#include <charconv>

#include "game/core/keys.h"
#include "game/core/saved_data.h"

namespace game {
namespace {

// Accepts text only when the whole of it is one number: "", "3a", " 3" and values beyond int all
// fail. On false, out may already have been changed ("3a" leaves 3 in it), so callers must drop
// it.
bool readInt(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end;
}

// One "scene:par:strokes:holed" entry.
std::optional<CardEntry> parseEntry(std::string_view text) {
  int fields[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // The first three fields end at a colon and the fourth takes all that remains. A missing field
    // finds no colon and fails; an extra one, as in "2:2:3:1:9", leaves "1:9" for the last field,
    // which readInt rejects.
    const std::size_t colon = i < 3 ? text.find(':') : text.size();
    if (colon == std::string_view::npos || !readInt(text.substr(0, colon), fields[i])) return std::nullopt;
    // After the last field colon equals the text's size, and substr(colon + 1) would throw, so the
    // text is emptied instead.
    text = colon < text.size() ? text.substr(colon + 1) : std::string_view();
  }
  if (fields[0] < 0 || fields[1] < 0 || fields[2] < 0 || (fields[3] != 0 && fields[3] != 1)) return std::nullopt;
  return CardEntry{fields[0], fields[1], fields[2], fields[3] == 1};
}

}  // namespace

RoundCard RoundCard::parse(std::string_view text) {
  RoundCard card;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    // When no semicolon is left, substr takes the whole rest and the next line empties text, which
    // ends the loop. Empty pieces, as in "2:2:3:1;;", fail in parseEntry and add nothing.
    if (auto entry = parseEntry(text.substr(0, semicolon))) card.m_entries.push_back(*entry);
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  }
  return card;
}

std::string RoundCard::text() const {
  std::string out;
  for (const CardEntry& e : m_entries) {
    // The separator precedes each entry but the first, so an empty card gives "" and parse turns
    // that back into an empty card.
    if (!out.empty()) out += ';';
    out += std::to_string(e.sceneIndex) + ':' + std::to_string(e.par) + ':' + std::to_string(e.strokes) + ':' +
           (e.holed ? '1' : '0');
  }
  return out;
}

RoundCard RoundCard::saved() { return parse(savedStore().getString(keys::ROUND_CARD)); }

bool RoundCard::save() const { return savedStore().setString(keys::ROUND_CARD, text()); }

void RoundCard::record(const CardEntry& entry) {
  // After scene 3 only scene 4 extends the card; scene 3 again or scene 5 clears it first. The
  // entry passed in must not be an element of this card, because clear() would destroy it before
  // it is added.
  if (m_entries.empty() || entry.sceneIndex != m_entries.back().sceneIndex + 1) m_entries.clear();
  m_entries.push_back(entry);
}

int RoundCard::strokes() const {
  int total = 0;
  for (const CardEntry& e : m_entries) total += e.strokes;
  return total;
}

int RoundCard::par() const {
  int total = 0;
  for (const CardEntry& e : m_entries) total += e.par;
  return total;
}

const CardEntry* RoundCard::bestHole() const {
  // The result points into m_entries, so it is valid only until the card is changed or destroyed.
  const CardEntry* best = nullptr;
  for (const CardEntry& e : m_entries)
    if (!best || e.againstPar() < best->againstPar()) best = &e;
  return best;
}

bool RoundCard::covers(int firstScene, int lastScene) const {
  // With the count right, comparing each position with its expected scene is enough to rule out
  // gaps and repeats: scenes 2 to 4 need exactly three entries, 2, 3, 4.
  if (static_cast<int>(m_entries.size()) != lastScene - firstScene + 1) return false;
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].sceneIndex != firstScene + static_cast<int>(i)) return false;
  return true;
}

std::optional<int> RoundCard::bestRound() {
  if (!savedStore().hasKey(keys::BEST_ROUND)) return std::nullopt;
  return savedStore().getInt(keys::BEST_ROUND);
}

bool RoundCard::keepIfBest(int firstScene, int lastScene) const {
  if (!covers(firstScene, lastScene)) return false;
  const std::optional<int> best = bestRound();
  // Lower is better and a tie keeps the earlier round: with -2 kept, another -2 is refused and -3
  // replaces it.
  if (best && *best <= againstPar()) return false;
  savedStore().setString(keys::BEST_CARD, text());
  // bestRound() looks at this key alone to tell whether a best round exists. The returned value is
  // the result of this write, not of the card's.
  return savedStore().setInt(keys::BEST_ROUND, againstPar());
}

std::string parWord(const CardEntry& entry) {
  if (!entry.holed) return "Out of strokes";
  // Tested before the difference to par, since a single stroke on a par 3 is -2 and would
  // otherwise read "Eagle!".
  if (entry.strokes == 1) return "Hole in one!";
  switch (entry.againstPar()) {
    case -3: return "Albatross!";
    case -2: return "Eagle!";
    case -1: return "Birdie!";
    case 0: return "Par";
    case 1: return "Bogey";
    case 2: return "Double bogey";
    case 3: return "Triple bogey";
    default: break;
  }
  // Reached only for differences beyond three either way: -4 gives "4 under par!", 4 gives "4 over
  // par".
  return entry.againstPar() < 0 ? againstParPhrase(entry.againstPar()) + "!" : againstParPhrase(entry.againstPar());
}

std::string againstParPhrase(int difference) {
  if (difference == 0) return "level par";
  const int amount = difference < 0 ? -difference : difference;
  return std::to_string(amount) + (difference < 0 ? " under par" : " over par");
}

std::string againstParShort(int difference) {
  if (difference == 0) return "E";
  // std::to_string already writes the minus sign, so only a positive difference needs a sign
  // added.
  return (difference > 0 ? "+" : "") + std::to_string(difference);
}

}  // namespace game

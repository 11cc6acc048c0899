// The card of the round being played in single player: one entry per finished hole (its par,
// its strokes, whether the ball went in), kept in the saved data under "RoundCard" so that it
// lasts from one hole scene to the next and from one start to the next. The best complete
// round is kept beside it ("BestCard", "BestRound").
//
// A hole played straight after the card's last hole adds to the card; any other hole (the
// first hole again, a jump through the level list) starts a new card with it. So a round is
// the run of holes played one after another, wherever it began.
//
// Stored text: entries "scene:par:strokes:holed" joined by ';' ("2:2:3:1;3:2:2:1"); a
// malformed entry is skipped when read, so a damaged value costs that entry, not the card.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct CardEntry {
  int sceneIndex = 0;
  int par = 0;
  int strokes = 0;
  bool holed = true;  // false: the hole ended at the stroke limit or was given up

  int againstPar() const { return strokes - par; }
  friend bool operator==(const CardEntry&, const CardEntry&) = default;
};

class RoundCard {
 public:
  static RoundCard parse(std::string_view text);
  std::string text() const;

  // The saved card ("" when there is none), and saving this one.
  static RoundCard saved();
  bool save() const;

  // Adds the hole: to this card when it is the hole after the card's last, otherwise as the
  // first entry of a new card (the rule above).
  void record(const CardEntry& entry);

  const std::vector<CardEntry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }
  int strokes() const;
  int par() const;
  int againstPar() const { return strokes() - par(); }
  // The entry with the fewest strokes against par (the earliest of equals); null when empty.
  const CardEntry* bestHole() const;
  // Every hole from `firstScene` to `lastScene`, in order, each holed or not.
  bool covers(int firstScene, int lastScene) const;

  // The best complete round kept so far, against par; none before the first.
  static std::optional<int> bestRound();
  // Keeps this card as the best round when it covers the whole course and beats the kept one
  // (or there is none). Returns whether it was kept.
  bool keepIfBest(int firstScene, int lastScene) const;

 private:
  std::vector<CardEntry> m_entries;
};

// A hole's strokes against its par in words: "Hole in one!", "Albatross!", "Eagle!",
// "Birdie!", "Par", "Bogey", "Double bogey", "Triple bogey", then "4 over par" and so on;
// "Out of strokes" for a hole that ended without the ball in the cup.
std::string parWord(const CardEntry& entry);
// A difference against par as a phrase: "3 under par", "1 under par", "level par", "2 over par".
std::string againstParPhrase(int difference);
// The same, short, for a card's cells and totals: "-3", "E", "+2".
std::string againstParShort(int difference);

}  // namespace game

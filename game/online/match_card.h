// The online board's card, the same for both players; see MatchCard below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"

namespace game {

class LevelUp;
struct CardEntry;

// The online board's card: on one player's row, every finished hole's strokes against par ("E",
// "+1", "-2"; "x" for a hole that ended without the ball in the cup) and the row's total. It
// reads the results the room agreed (the players' "hole N" properties), so both boards show
// the same card; a player who has left keeps the results the match's board took from the room.
class MatchCard : public engine::Component {
 public:
  std::vector<int> pars;                         // par of hole i + 1, the whole course
  engine::Ref<LevelUp> row;                      // the row whose player the card is
  std::vector<engine::Ref<engine::Text>> cells;  // cell i: hole i + 1
  engine::Ref<engine::GameObject> totalGT;       // "+2 after 5 holes"

  // The card entry a result of the board stands for: "166 \n 3 \n 36s" is holed in 3 strokes,
  // "Time Over" ended out of the cup; a hole still open ("--", "Still Playing") has none.
  static std::optional<CardEntry> entryOf(const std::string& resultText, int hole, int par);
  static std::string cellText(const CardEntry& entry);
  // "+2 after 5 holes", "E after 1 hole, 1 not holed"; "" before the first finished hole.
  static std::string totalText(const std::vector<CardEntry>& entries);

  // Hole `hole`'s entry for player `playerId` as the room agreed it (a player who has left: as
  // the board took it from the room); none while the hole is open.
  static std::optional<CardEntry> agreedEntry(std::uint32_t playerId, int hole, int par);
  // Every finished hole of this client's own player, in order: the pause panel's card online.
  static std::vector<CardEntry> localEntries(const std::vector<int>& pars);

  // Fills the cells and the total for player `playerId` from the agreed results.
  void fill(std::uint32_t playerId);
  void update() override;
};

}  // namespace game

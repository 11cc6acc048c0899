// What a hole's end says about the round: HoleCard puts the hole's strokes against par into
// words on the score panel (and on the online board), writes the hole onto the round's card
// (single player) and, after the last hole, sums the round up; ScoreCard draws the round's
// card (hole, par, strokes, total against par) into a grid of labels, on the score panel and
// on the pause panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui.h"
#include "game/core/round_card.h"

namespace game {

class GameScript;

class HoleCard : public engine::Component {
 public:
  int par = 3;                                  // this hole's par
  engine::Ref<engine::GameObject> headlineGT;   // "Birdie!"
  engine::Ref<engine::GameObject> detailGT;     // "In the cup in 2 strokes on a par 3: 1 under par"
  engine::Ref<engine::GameObject> roundGT;      // the round so far, or its summary after the last hole
  engine::Ref<engine::GameObject> onlineGT;     // the board's line in an online match

  void onGameOver(bool victory);

  void onEnable() override;
  void onDisable() override;
  void start() override;

  // The texts, for a hole that ended as `entry` with the round's card `card` (which holds it).
  static std::string detailText(const CardEntry& entry);
  static std::string roundText(const RoundCard& card, bool lastHole);

 private:
  engine::Ref<GameScript> m_gameScript;
  bool m_recorded = false;
};

// The colour of a card's strokes against par: gold under, white level, red over.
engine::Color againstParColour(int difference);

class ScoreCard : public engine::Component {
 public:
  std::vector<int> pars;                                 // par of hole i + 1, the whole course
  std::vector<engine::Ref<engine::Text>> parCells;       // cell i: hole i + 1
  std::vector<engine::Ref<engine::Text>> strokeCells;
  engine::Ref<engine::GameObject> totalGT;               // "Round: 14 strokes, 2 under par"
  // Where the grid's holes come from: the saved round card when empty. An online hole gives it
  // this player's results as the room agreed them, so the pause panel shows the match's card
  // rather than the last round played alone.
  std::function<std::vector<CardEntry>(const std::vector<int>& pars)> entriesSource;

  // Fills the grid from the entries' source.
  void refresh();
  void onEnable() override { refresh(); }
};

}  // namespace game

// The score board of an online match: per player, one result text and one level score for
// every hole, kept across the hole scenes, and the winner named from the level scores.
//
// A board is a component of every hole scene. The board of the first match scene (hole 1)
// becomes the match's board: it lives on across loads, replacing the board of an earlier match
// in the same run, so every match starts from a fresh board. The boards of later hole scenes
// give way to it and remove themselves; boards are never kept in the menu scenes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace game {

class PlayerScores : public engine::Component {
 public:
  enum class Outcome { Win, Tie, Loss };
  static constexpr int HOLES = 23;
  static constexpr const char* NOT_PLAYED = "--";

  static PlayerScores* ins();  // the match's board; null outside a match

  std::vector<std::string> Player1Scores;
  std::vector<int> Player_1_LevelScore;
  std::vector<int> Player_2_LevelScore;
  std::vector<std::string> Player2Scores;
  inline static std::array<std::uint32_t, 2> playerID{0, 0};
  // The players' nicknames when the board took their ids: a player who has left the room is
  // still named in the results.
  inline static std::array<std::string, 2> playerNames{};

  // Stores one player's result for hole `index` (1 to 23); other ids and holes are ignored, and
  // so is a hole whose result the room has agreed (the agreed one stays).
  void addScores(std::uint32_t player, int index, const std::string& data, int levelScore);
  // Takes every result the room has agreed (hole_results.h) from both players' properties; run
  // every frame, so both boards hold the same results whatever either client was doing. Logs
  // "Agreed hole N: ..." once both results of a hole are in.
  void takeAgreedResults();
  // Whether the room has agreed both players' results of `hole` (or the other player has left).
  bool holeAgreed(int hole) const;
  // The player's result texts, hole 1 first; empty for an id the board does not hold.
  std::vector<std::string> getScores(std::uint32_t player) const;
  // How the match ends for `playerId`, by the sums of the level scores; a player whose
  // opponent has left wins.
  Outcome outcomeFor(std::uint32_t playerId) const;
  // The winner text from the room's first two players (see winnerText).
  std::string GetWinner() const;

  // "<winner> WINS \n \n <winner> Score = <a> \n <loser> Score = <b>", or "DRAW" on equal sums.
  // With `secondName` empty (the other player has left) the remaining player wins.
  static std::string winnerText(const std::string& firstName, int firstSum, const std::string& secondName,
                                int secondSum);

  // One line for the log: both players' results of hole `index`, line breaks as " / ".
  std::string holeSummary(int index) const;

  void fillEmpty();  // HOLES entries of "--" and 0 per player

 private:
  std::array<std::vector<bool>, 2> m_agreed;  // per player and hole: the result came from the room
  std::vector<bool> m_logged;                 // per hole: both results agreed and logged

  void awake() override;
  void start() override;
  void update() override { takeAgreedResults(); }
  void onDestroy() override;
};

}  // namespace game

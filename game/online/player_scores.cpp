// The match's score board; see player_scores.h.
#include "game/online/player_scores.h"

#include <numeric>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/saved_data.h"
#include "game/game_info.h"
#include "game/online/hole_results.h"
#include "game/online/room_service.h"
#include "net/client/client.h"

namespace game {
namespace {

// Holds the match's one board: awake() sets it and onDestroy() clears it. The other methods
// compare it with `this` to tell the kept board from a copy that is being discarded.
engine::Ref<PlayerScores>& board() {
  static engine::Ref<PlayerScores> kept;
  return kept;
}

// `i` is a place in the room's current list, not a score column: once the first player leaves,
// place 0 is the second player. The pointer leads into that list, so use it at once and don't
// store it.
const net::Player* playerAt(std::size_t i) {
  RoomService* rooms = RoomService::current();
  const net::RoomInfo* room = rooms ? rooms->client().room() : nullptr;
  return room && i < room->players.size() ? &room->players[i] : nullptr;
}

}  // namespace

PlayerScores* PlayerScores::ins() { return board().get(); }

// Hole n lives at index n - 1. Every list is HOLES long, so a range check on the hole number is
// enough before indexing.
void PlayerScores::fillEmpty() {
  Player1Scores.assign(HOLES, NOT_PLAYED);
  Player2Scores.assign(HOLES, NOT_PLAYED);
  Player_1_LevelScore.assign(HOLES, 0);
  Player_2_LevelScore.assign(HOLES, 0);
  for (std::vector<bool>& agreed : m_agreed) agreed.assign(HOLES, false);
  m_logged.assign(HOLES, false);
}

void PlayerScores::awake() {
  fillEmpty();
  const int sceneIndex = scene().runtime().currentSceneIndex();
  if (sceneIndex < SCENE_FIRST_HOLE || SavedData::isSinglePlayer()) {
    scene().destroy(gameObject());
    return;
  }
  // A later hole's copy gives way to the board that already carries the scores. If none is kept,
  // this copy becomes the board even on a later hole.
  PlayerScores* kept = board().get();
  if (kept && sceneIndex != SCENE_FIRST_HOLE) {
    scene().destroy(gameObject());
    return;
  }
  // The first hole starts a match: its board replaces the one an earlier match left.
  if (kept) scene().destroy(kept->gameObject());
  // Set after the old board is destroyed: whether its onDestroy() runs at once or later, the
  // reference ends up on this one.
  board() = engine::Ref<PlayerScores>(this);
  // Detached first, so that the object kept across loads doesn't hang under a parent belonging to
  // this scene.
  if (gameObject().transform().parent()) gameObject().transform().setParent(nullptr);
  scene().keepAcrossLoads(gameObject());
}

// Fixes which player owns which column for the whole match. Later lookups go by these ids, so a
// shrinking room list doesn't move scores. An id of 0 marks a column without a player.
void PlayerScores::start() {
  if (board().get() != this) return;
  playerID = {0, 0};
  playerNames = {};
  for (std::size_t i = 0; i < playerID.size(); ++i)
    if (const net::Player* player = playerAt(i)) {
      playerID[i] = player->id;
      playerNames[i] = player->nickname;
    }
  engine::Log::info("IDs Assign");
}

void PlayerScores::onDestroy() {
  // A discarded copy or a replaced board must not clear the reference to the current one.
  if (board().get() == this) board() = {};
}

// Drops holes outside 1 to HOLES and ids that own no column. Player 0 is refused explicitly
// because it would match an empty column.
void PlayerScores::addScores(std::uint32_t player, int index, const std::string& data, int levelScore) {
  if (index < 1 || index > HOLES || player == 0) return;
  const auto slot = static_cast<std::size_t>(index - 1);
  // An agreed result is final here: a report arriving after it changes nothing.
  for (std::size_t i = 0; i < playerID.size(); ++i)
    if (player == playerID[i] && m_agreed[i][slot]) return;
  if (player == playerID[0]) {
    Player1Scores[slot] = data;
    Player_1_LevelScore[slot] = levelScore;
  } else if (player == playerID[1]) {
    Player2Scores[slot] = data;
    Player_2_LevelScore[slot] = levelScore;
  }
}

// Copies each present player's agreed results from the room into the board. Repeated calls are
// harmless: they write the same results again, and each hole is logged once.
void PlayerScores::takeAgreedResults() {
  RoomService* rooms = RoomService::current();
  if (!rooms || board().get() != this) return;
  for (std::size_t i = 0; i < playerID.size(); ++i) {
    // A player who has left is skipped, and that column keeps what it already holds.
    const net::Player* player = playerID[i] ? rooms->client().player(playerID[i]) : nullptr;
    if (!player) continue;
    for (int hole = 1; hole <= HOLES; ++hole) {
      const std::optional<hole_results::Result> result = hole_results::read(*player, hole);
      if (!result) continue;
      const auto slot = static_cast<std::size_t>(hole - 1);
      // Lowered for the moment of the write, since addScores() refuses a hole that is already
      // agreed.
      m_agreed[i][slot] = false;
      addScores(playerID[i], hole, result->text, result->levelScore);
      m_agreed[i][slot] = true;
    }
  }
  for (int hole = 1; hole <= HOLES; ++hole) {
    const auto slot = static_cast<std::size_t>(hole - 1);
    // The log line needs both columns, so a hole that one player left before agreeing gets none.
    if (m_logged[slot] || !m_agreed[0][slot] || !m_agreed[1][slot]) continue;
    m_logged[slot] = true;
    engine::Log::info("Agreed hole " + std::to_string(hole) + ": " + holeSummary(hole));
  }
}

// Only players still in the room are waited for: if the second has left, the first one's result
// alone settles the hole. A hole number out of range is never agreed.
bool PlayerScores::holeAgreed(int hole) const {
  if (hole < 1 || hole > HOLES) return false;
  RoomService* rooms = RoomService::current();
  const auto slot = static_cast<std::size_t>(hole - 1);
  for (std::size_t i = 0; i < playerID.size(); ++i) {
    const bool here = rooms && playerID[i] && rooms->client().player(playerID[i]);
    if (here && !m_agreed[i][slot]) return false;
  }
  return true;
}

std::vector<std::string> PlayerScores::getScores(std::uint32_t player) const {
  if (player == 0) return {};
  if (player == playerID[0]) return Player1Scores;
  if (player == playerID[1]) return Player2Scores;
  return {};
}

std::string PlayerScores::holeSummary(int index) const {
  if (index < 1 || index > HOLES) return {};
  auto flat = [](std::string text) {
    // The search resumes at the slash just written, so it moves on to the next line break and ends
    // when none is left: "a\nb" becomes "a/b".
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos;) text.replace(at, 1, "/");
    return text;
  };
  const auto slot = static_cast<std::size_t>(index - 1);
  const net::Player* first = playerAt(0);
  const net::Player* second = playerAt(1);
  std::string line;
  for (std::size_t i = 0; i < playerID.size(); ++i) {
    // Matched by id because the room list shifts when someone leaves. A departed player falls back
    // to the nickname saved in start().
    const net::Player* player = first && first->id == playerID[i] ? first : second && second->id == playerID[i] ? second : nullptr;
    if (!line.empty()) line += "; ";
    const std::string& name = player ? player->nickname : playerNames[i];
    line += (name.empty() ? std::string("(left)") : name) + ": " +
            flat(i == 0 ? Player1Scores[slot] : Player2Scores[slot]);
  }
  return line;
}

// The higher sum of level scores wins: 12 against 9 is a Win for the first player and a Loss for
// the second. An opponent who is gone makes it a Win before the sums are compared.
PlayerScores::Outcome PlayerScores::outcomeFor(std::uint32_t playerId) const {
  const int a = std::accumulate(Player_1_LevelScore.begin(), Player_1_LevelScore.end(), 0);
  const int b = std::accumulate(Player_2_LevelScore.begin(), Player_2_LevelScore.end(), 0);
  RoomService* rooms = RoomService::current();
  const std::size_t mine = playerId == playerID[1] ? 1 : 0;
  // 1 - mine picks the opposite column: 0 gives 1, and 1 gives 0.
  const std::uint32_t other = playerID[1 - mine];
  if (!rooms || other == 0 || !rooms->client().player(other)) return Outcome::Win;
  const int own = mine == 0 ? a : b;
  const int theirs = mine == 0 ? b : a;
  return own > theirs ? Outcome::Win : own == theirs ? Outcome::Tie : Outcome::Loss;
}

// The sums follow the columns fixed in start(), while the names follow the room's current list, so
// the two must be paired up again after a leave.
std::string PlayerScores::GetWinner() const {
  const int a = std::accumulate(Player_1_LevelScore.begin(), Player_1_LevelScore.end(), 0);
  const int b = std::accumulate(Player_2_LevelScore.begin(), Player_2_LevelScore.end(), 0);
  const net::Player* first = playerAt(0);
  const net::Player* second = playerAt(1);
  const std::string firstName = first ? first->nickname : std::string();
  const std::string secondName = second ? second->nickname : std::string();
  engine::Log::info(firstName + " Scores " + std::to_string(a));
  engine::Log::info(secondName + " Scores " + std::to_string(b));
  // The room lists the remaining players in join order: when the first player has left, the
  // one still here holds the second player's scores.
  if (first && !second && first->id == playerID[1]) return winnerText(firstName, b, {}, a);
  return winnerText(firstName, a, secondName, b);
}

std::string PlayerScores::winnerText(const std::string& firstName, int firstSum, const std::string& secondName,
                                     int secondSum) {
  auto line = [](const std::string& winnerName, int winnerSum, const std::string& loserName, int loserSum) {
    // A right-to-left name keeps to its place in the message.
    const std::string winner = engine::isolated(winnerName);
    const std::string loser = engine::isolated(loserName);
    std::string text = winner + " WINS \n \n " + winner + " Score = " + std::to_string(winnerSum);
    if (!loser.empty()) text += " \n " + loser + " Score = " + std::to_string(loserSum);
    return text;
  };
  // Without a second name the first player wins whatever the sums, even 3 against 7. Otherwise the
  // higher sum is named first: 5 against 8 puts the second player on top, and equal sums fall
  // through to the draw.
  if (secondName.empty()) return line(firstName, firstSum, {}, 0);
  if (firstSum > secondSum) return line(firstName, firstSum, secondName, secondSum);
  if (secondSum > firstSum) return line(secondName, secondSum, firstName, firstSum);
  return "DRAW";
}

PUTT_COMPONENT(PlayerScores) {}

}  // namespace game

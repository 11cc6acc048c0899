// The online board's card; see match_card.h.
#include "game/online/match_card.h"

#include <charconv>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "game/core/round_card.h"
#include "game/core/widgets.h"
#include "game/game_info.h"
#include "game/online/hole_results.h"
#include "game/online/level_up.h"
#include "game/online/network_player.h"
#include "game/online/player_scores.h"
#include "game/online/room_service.h"
#include "game/presentation/score_card.h"
#include "net/client/client.h"

namespace game {

// Gives a card entry only for a hole that is over: "Time Over" becomes an entry that is not holed,
// while "Still Playing" has no separators and gives none.
std::optional<CardEntry> MatchCard::entryOf(const std::string& resultText, int hole, int par) {
  const int sceneIndex = SCENE_FIRST_HOLE + hole - 1;
  if (resultText == "Time Over") return CardEntry{sceneIndex, par, 0, false};
  // "<points> \n <strokes> \n <seconds>s": the strokes are the middle line.
  const std::size_t first = resultText.find(" \n ");
  // The 3 is the separator's length. In "166 \n 3 \n 12s" the separators start at 3 and 7, so the
  // strokes are read from position 6 up to 7.
  const std::size_t second = first == std::string::npos ? first : resultText.find(" \n ", first + 3);
  if (second == std::string::npos) return std::nullopt;
  const char* begin = resultText.data() + first + 3;
  const char* end = resultText.data() + second;
  int strokes = 0;
  const auto [stop, error] = std::from_chars(begin, end, strokes);
  // The number must fill the whole middle line and be at least 1, since no ball is holed without a
  // stroke.
  if (error != std::errc() || stop != end || strokes < 1) return std::nullopt;
  return CardEntry{sceneIndex, par, strokes, true};
}

std::string MatchCard::cellText(const CardEntry& entry) {
  return entry.holed ? againstParShort(entry.againstPar()) : "x";
}

// Holes not holed are counted apart and leave the difference alone. One hole at +1, one at -1 and
// one not holed give a difference of 0 "after 2 holes, 1 not holed"; with nothing holed, the text
// is just "1 not holed".
std::string MatchCard::totalText(const std::vector<CardEntry>& entries) {
  int holed = 0;
  int difference = 0;
  for (const CardEntry& entry : entries)
    if (entry.holed) ++holed, difference += entry.againstPar();
  const int out = static_cast<int>(entries.size()) - holed;
  if (entries.empty()) return "";
  std::string text = holed > 0 ? againstParShort(difference) + " after " + std::to_string(holed) +
                                     (holed == 1 ? " hole" : " holes")
                               : std::string();
  if (out > 0) text += (text.empty() ? "" : ", ") + std::to_string(out) + " not holed";
  return text;
}

std::optional<CardEntry> MatchCard::agreedEntry(std::uint32_t playerId, int hole, int par) {
  // Id 0 means no player: localEntries passes it when there is no RoomService.
  if (playerId == 0 || hole < 1) return std::nullopt;
  RoomService* rooms = RoomService::current();
  if (const net::Player* player = rooms ? rooms->client().player(playerId) : nullptr) {
    const std::optional<hole_results::Result> agreed = hole_results::read(*player, hole);
    // While the player is in the room, only the agreed properties count: a hole without a result
    // there stays empty, and the board is not asked.
    return agreed ? entryOf(agreed->text, hole, par) : std::nullopt;
  }
  const PlayerScores* board = PlayerScores::ins();  // the player has left: what the board took from the room
  const std::vector<std::string> kept = board ? board->getScores(playerId) : std::vector<std::string>();
  const std::size_t index = static_cast<std::size_t>(hole - 1);
  return index < kept.size() ? entryOf(kept[index], hole, par) : std::nullopt;
}

// Holes without an agreed result are left out, so an entry's position in the list need not match
// its hole; its scene index tells which hole it is.
std::vector<CardEntry> MatchCard::localEntries(const std::vector<int>& pars) {
  RoomService* rooms = RoomService::current();
  const std::uint32_t me = rooms ? rooms->client().localPlayerId() : 0;
  std::vector<CardEntry> entries;
  for (std::size_t i = 0; i < pars.size(); ++i)
    if (std::optional<CardEntry> entry = agreedEntry(me, static_cast<int>(i) + 1, pars[i])) entries.push_back(*entry);
  return entries;
}

void MatchCard::fill(std::uint32_t playerId) {
  std::vector<CardEntry> entries;
  // Cell i and pars[i] both belong to hole i + 1.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int hole = static_cast<int>(i) + 1;
    const std::optional<CardEntry> entry = agreedEntry(playerId, hole, i < pars.size() ? pars[i] : 0);
    engine::Text* cell = cells[i].get();
    // A hole without a label is passed over before its entry is collected, so it does not count in
    // the total either.
    if (!cell) continue;
    cell->text = entry ? cellText(*entry) : "";
    cell->color = againstParColour(entry && entry->holed ? entry->againstPar() : 1);  // not holed: as over par
    if (entry) entries.push_back(*entry);
  }
  widgets::setText(totalGT.get(), totalText(entries));
}

void MatchCard::update() {
  const LevelUp* owner = row.get();
  const NetworkPlayer* player = owner ? owner->networkPlayer.get() : nullptr;
  // Until the row has been given its player, the card keeps the texts it has.
  if (player) fill(player->ownerId());
}

PUTT_COMPONENT(MatchCard) {
  type.field("pars", &MatchCard::pars)
      .field("row", &MatchCard::row)
      .field("cells", &MatchCard::cells)
      .field("totalGT", &MatchCard::totalGT);
}

}  // namespace game

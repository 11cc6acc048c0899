// The online score row; see level_up.h.
#include "game/online/level_up.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/core/saved_data.h"
#include "game/game_info.h"
#include "game/online/network_player.h"
#include "game/online/player_scores.h"
#include "game/online/room_service.h"
#include "net/client/client.h"

namespace game {

// The order of the tests matters: a ball out of time is marked finished as well as not completed,
// and the test for no strokes keeps the division below from dividing by zero.
LevelUp::Progress LevelUp::progress(bool finished, bool notCompleted, int strokes, float playTime,
                                    const std::string& previous) {
  if (!finished) return {"Still Playing", 0};
  if (notCompleted) return {"Time Over", 0};
  if (strokes == 0) return {previous, 0};
  // Whole-number division: 3 strokes give 166 points, and more than 500 give 0. With 11.2 seconds
  // played the text is "166 \n 3 \n 12s". MatchCard::entryOf takes this text apart again, so the
  // separators must stay the same in both.
  const int points = 500 / strokes;
  const auto seconds = static_cast<long long>(std::ceil(playTime));
  return {std::to_string(points) + " \n " + std::to_string(strokes) + " \n " + std::to_string(seconds) + "s", points};
}

// Scene 2, the first hole, gives 1, so this is the hole's number and not a position in Holes.
void LevelUp::start() { levelIndex = scene().runtime().currentSceneIndex() - 1; }

void LevelUp::update() {
  NetworkPlayer* player = networkPlayer.get();
  if (!player || player->m_netView == 0) return;
  RoomService* rooms = RoomService::current();
  const net::Player* owner = rooms ? rooms->client().player(player->ownerId()) : nullptr;
  // When the owner is no longer found, the name and avatar keep their last values and the result
  // still goes to the board.
  if (owner) {
    avatr = SavedData::avatarIndex(net::get<std::string>(owner->properties, "avatar", std::string()));
    // This player's own row says so: both rows may carry the same ball and avatar.
    if (engine::Text* name = playerPosi.get())
      name->text = owner->id == rooms->client().localPlayerId() ? engine::isolated(owner->nickname) + " (you)" : owner->nickname;
  }
  const Progress now = progress(player->GameFinished, player->notCompleted, player->strokes, player->playTime,
                                PlayerProgress);
  PlayerProgress = now.text;
  // Handed over before updateTable reads the board back, so the labels are filled after this
  // frame's result is in.
  if (PlayerScores* board = PlayerScores::ins()) board->addScores(player->ownerId(), levelIndex, PlayerProgress, now.levelScore);
  updateTable();
  if (engine::UiImage* image = playerAvatar.get(); image && !avatars.empty()) {
    // An avatar number outside the list falls back to the first picture.
    const auto at = avatr >= 0 && static_cast<std::size_t>(avatr) < avatars.size() ? static_cast<std::size_t>(avatr) : 0u;
    image->texture = avatars[at];
  }
}

void LevelUp::updateTable() {
  NetworkPlayer* player = networkPlayer.get();
  const PlayerScores* board = PlayerScores::ins();
  const std::vector<std::string> texts = board && player ? board->getScores(player->ownerId()) : std::vector<std::string>();
  // On hole 3 this covers labels 0 to 2, the current hole included; later labels are left as they
  // are.
  for (int i = 0; i < levelIndex && static_cast<std::size_t>(i) < Holes.size(); ++i) {
    engine::Text* label = Holes[static_cast<std::size_t>(i)].get();
    if (!label) continue;
    label->gameObject().setActive(true);
    if (static_cast<std::size_t>(i) < texts.size()) label->text = texts[static_cast<std::size_t>(i)];
  }
}

PUTT_COMPONENT(LevelUp) {
  type.field("playerPosi", &LevelUp::playerPosi)
      .field("playerAvatar", &LevelUp::playerAvatar)
      .field("Holes", &LevelUp::Holes)
      .field("avatars", &LevelUp::avatars);
}

}  // namespace game

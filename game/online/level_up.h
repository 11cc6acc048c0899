// One player's row on the online score panel of a hole: nickname, avatar, the state of the
// current hole ("Still Playing", "Time Over" or the result), and the player's result for every
// hole played so far, kept on the match's score board (PlayerScores) across the holes.
//
// The match flow manager hands the row its player's ball synchroniser; from then on the row
// rewrites its texts every frame and hands the current hole's result to the board.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Text;
class UiImage;
}  // namespace engine

namespace game {

class NetworkPlayer;

class LevelUp : public engine::Component {
 public:
  engine::Ref<engine::Text> playerPosi;
  engine::Ref<engine::UiImage> playerAvatar;
  std::vector<engine::Ref<engine::Text>> Holes;  // label i: hole i + 1
  std::string PlayerProgress;
  engine::Ref<NetworkPlayer> networkPlayer;
  std::vector<std::string> avatars;  // avatar pictures, by avatar number (as the main menu's)
  int avatr = 0;
  int levelIndex = 0;

  struct Progress {
    std::string text;
    int levelScore = 0;
  };
  // The row's text for the current hole. `previous` stays when the ball finished with no
  // stroke counted (nothing to score yet).
  static Progress progress(bool finished, bool notCompleted, int strokes, float playTime,
                           const std::string& previous);

  void updateTable();

  void start() override;
  void update() override;
};

}  // namespace game

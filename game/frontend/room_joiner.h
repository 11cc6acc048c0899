// One player's row in the lobby: number, avatar picture and nickname.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Text;
class UiImage;
}  // namespace engine

namespace game {

class RoomJoiner : public engine::Component {
 public:
  engine::Ref<engine::Text> PlayerIndexText;
  engine::Ref<engine::UiImage> PlayerAvatar;
  engine::Ref<engine::Text> PlayerNameText;

  // `avatar`: the picture's resource path.
  void SetRoomProperties(int index, const std::string& avatar, const std::string& name);
};

}  // namespace game

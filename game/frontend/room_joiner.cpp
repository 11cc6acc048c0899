// A lobby row; see room_joiner.h.
#include "game/frontend/room_joiner.h"

#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace game {

// Writes one player's values straight into the row's linked widgets. Each reference is tested on
// its own, so a row without a picture still shows its texts, and index is printed as given, with
// no offset.
void RoomJoiner::SetRoomProperties(int index, const std::string& avatar, const std::string& name) {
  if (engine::Text* label = PlayerNameText.get()) label->text = name;
  if (engine::UiImage* image = PlayerAvatar.get()) image->texture = avatar;
  if (engine::Text* label = PlayerIndexText.get()) label->text = std::to_string(index);
}

PUTT_COMPONENT(RoomJoiner) {
  type.field("PlayerIndexText", &RoomJoiner::PlayerIndexText)
      .field("PlayerAvatar", &RoomJoiner::PlayerAvatar)
      .field("PlayerNameText", &RoomJoiner::PlayerNameText);
}

}  // namespace game

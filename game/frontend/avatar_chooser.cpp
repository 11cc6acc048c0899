// Picking an avatar; see avatar_chooser.h.
#include "game/frontend/avatar_chooser.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"
#include "game/frontend/main_menu.h"
#include "game/core/saved_data.h"

namespace game {

// Colours a row of avatar buttons from the saved index, at the start and again in each
// lateUpdate(), after the update() calls that may have recoloured them. choose() saves a new pick
// and marks it at once.
void AvatarChooser::start() { mark(SavedData::avatarIndex()); }

void AvatarChooser::lateUpdate() { mark(SavedData::avatarIndex()); }

void AvatarChooser::choose(int value) {
  // With four children, 0 to 3 are accepted and 4 is dropped before anything is saved.
  if (value < 0 || value >= avatarCount()) return;
  if (MainMenu* owner = menu.get()) {
    owner->OnAvatarChange(value);
    owner->EditAvatar();
  } else {
    SavedData::setAvatar(std::string(keys::AVATAR_PREFIX) + std::to_string(value));
  }
  mark(value);
}

int AvatarChooser::avatarCount() const {
  return static_cast<int>(transform().children().size());
}

void AvatarChooser::mark(int chosen) {
  int index = 0;
  for (engine::Transform* child : transform().children()) {
    if (auto* button = child->gameObject().getComponent<engine::Button>()) {
      button->color = index == chosen ? chosenColor : otherColor;
    }
    // Children without a Button count too, which keeps the index equal to the child's position.
    ++index;
  }
}

PUTT_COMPONENT(AvatarChooser) {
  type.field("menu", &AvatarChooser::menu);
  type.field("chosenColor", &AvatarChooser::chosenColor);
  type.field("otherColor", &AvatarChooser::otherColor);
}
PUTT_UI_METHOD(AvatarChooser, choose);

}  // namespace game

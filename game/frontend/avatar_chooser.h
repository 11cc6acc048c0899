// AvatarChooser: a row of avatar buttons (its direct children, avatar n being child n) that
// saves the player's pick through the main menu and marks it.
//
// A button's click calls choose(n): the main menu saves "avatars_<n>" (MainMenu::OnAvatarChange)
// and shows it at once (MainMenu::EditAvatar), and the chosen button keeps full colour while the
// others are dimmed. The marks follow the saved avatar on every frame: the panel's key
// navigation recolours the controls it passes over, and deleting the saved data changes the
// pick without a click.
#pragma once

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

class MainMenu;

class AvatarChooser : public engine::Component {
 public:
  engine::Ref<MainMenu> menu;
  engine::Color chosenColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color otherColor{0.55f, 0.58f, 0.62f, 1.0f};

  void start() override;
  void lateUpdate() override;
  void choose(int value);
  // The avatar buttons' number of children (the avatars offered).
  int avatarCount() const;

 private:
  void mark(int chosen);
};

}  // namespace game

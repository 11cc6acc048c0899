// Key and game-pad navigation over a panel's buttons; see button_toggle.h.
#include "game/frontend/button_toggle.h"

#include <sstream>

#include "engine/components/input_system.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"

namespace game {

void ButtonToggle::start() {
  K_BUTTON_PRESS = 0.0f;
  s_lockFrame = -1;
  if (!useButtonToggle) {
    scene().destroy(*this);
    return;
  }
  init();
}

void ButtonToggle::init() {
  selectIndex(0);
  m_rectTransform = engine::Ref<engine::UIRect>(getComponent<engine::UIRect>());
  if (m_rectTransform) m_orgPos = transform().position();
}

void ButtonToggle::selectIndex(int index) {
  if (engine::Button* old = selectedButton.get()) old->color = unselectedColor;
  if (index >= 0 && index < static_cast<int>(buttons.size())) {
    if (engine::Button* chosen = buttons[static_cast<std::size_t>(index)].get())
      selectedButton = engine::Ref<engine::Button>(chosen);
  }
  if (engine::Button* now = selectedButton.get()) now->color = selectedColor;
}

void ButtonToggle::update() {
  if (!m_rectTransform || transform().position() != m_orgPos) return;
  engine::Input* input = engine::currentInput();
  if (!input) return;

  const engine::Time& time = scene().time();
  if (s_lockFrame != time.frameCount()) {
    s_lockFrame = time.frameCount();
    K_BUTTON_PRESS -= time.unscaledDeltaTime();
  }

  if (input->buttonWentDown(engine::NamedButton::Select)) {
    if (K_BUTTON_PRESS <= 0.0f) {
      K_BUTTON_PRESS = PRESS_LOCK_SECONDS;
      if (engine::Button* button = selectedButton.get()) {
        engine::Log::info("ButtonToggle:PRESS");
        engine::UISystem::click(button->gameObject());
      }
    } else {
      std::ostringstream line;
      line << "m_buttonPress" << K_BUTTON_PRESS;
      engine::Log::info(line.str());
    }
  }
  const int count = static_cast<int>(buttons.size());
  if (input->buttonWentDown(engine::NamedButton::Prev)) {
    if (--m_selectedIndex < 0) m_selectedIndex = count - 1;
    selectIndex(m_selectedIndex);
  }
  if (input->buttonWentDown(engine::NamedButton::Next)) {
    if (++m_selectedIndex >= count) m_selectedIndex = 0;
    selectIndex(m_selectedIndex);
  }
}

PUTT_COMPONENT(ButtonToggle) {
  type.field("buttons", &ButtonToggle::buttons)
      .field("selectedButton", &ButtonToggle::selectedButton)
      .field("unselectedColor", &ButtonToggle::unselectedColor)
      .field("selectedColor", &ButtonToggle::selectedColor)
      .field("useButtonToggle", &ButtonToggle::useButtonToggle);
  type.method("init", &ButtonToggle::init);
}

}  // namespace game

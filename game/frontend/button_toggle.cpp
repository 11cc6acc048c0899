// Key and game-pad navigation over a panel's controls; see button_toggle.h.
#include "game/frontend/button_toggle.h"

#include <sstream>

#include "engine/components/input_system.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"

namespace game {

// Moves one focus over a panel's controls and turns key presses into clicks. Each update() first
// asks atRest(), then moves a focus that has become unusable, and only then reads the keys. Steps
// move m_selectedIndex, while presses go to selectedButton; the two can differ, because
// selectIndex() keeps the old control when the entry is gone.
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
  engine::Selectable* old = selectedButton.get();
  // Painted before the new control, so choosing the same one again still ends in selectedColor.
  if (old) old->color = unselectedColor;
  if (index >= 0 && index < static_cast<int>(buttons.size())) {
    if (engine::Selectable* chosen = buttons[static_cast<std::size_t>(index)].get())
      selectedButton = engine::Ref<engine::Selectable>(chosen);
  }
  engine::Selectable* now = selectedButton.get();
  if (old && old != now) old->setKeyFocus(false);
  if (now) {
    now->color = selectedColor;
    // On the first init() m_rectTransform is not yet set, so atRest() is false and the ring waits
    // for update().
    now->setKeyFocus(atRest() && enabled());
  }
}

bool ButtonToggle::atRest() const {
  // A panel without a UIRect never counts as at rest and so takes no keys.
  if (!m_rectTransform) return false;
  if (const auto* animator = getComponent<engine::Animator>(); animator && animator->slide)
    return animator->slideOffset() == 0.0f && !animator->isSliding();
  return transform().position() == m_orgPos;
}

bool ButtonToggle::unusable(int index) const {
  // An index out of range or an empty entry does not count as unusable, so step() stops there and
  // selectIndex() keeps the previous focus.
  if (index < 0 || index >= static_cast<int>(buttons.size())) return false;
  const engine::Selectable* entry = buttons[static_cast<std::size_t>(index)].get();
  return entry && (!entry->interactable || !entry->isActiveAndEnabled());
}

void ButtonToggle::step(int direction) {
  const int count = static_cast<int>(buttons.size());
  // At most one full round, so the loop ends even when every entry is unusable; the tries == 0
  // part gives an empty list one pass. With three entries, +1 from index 2 wraps to 0, and goes on
  // to 1 if entry 0 is hidden.
  for (int tries = 0; tries < count || tries == 0; ++tries) {
    m_selectedIndex += direction;
    if (direction < 0 && m_selectedIndex < 0) m_selectedIndex = count - 1;
    if (direction > 0 && m_selectedIndex >= count) m_selectedIndex = 0;
    if (!unusable(m_selectedIndex)) break;
  }
  selectIndex(m_selectedIndex);
}

void ButtonToggle::showFocus(bool shown) {
  if (engine::Selectable* focused = selectedButton.get()) focused->setKeyFocus(shown);
}

void ButtonToggle::onDisable() { showFocus(false); }

void ButtonToggle::update() {
  engine::Input* input = engine::currentInput();
  const engine::UISystem* ui = engine::currentUi();
  const bool typing = ui && ui->keysWentToAField();
  if (!atRest() || !input) {
    showFocus(false);
    return;
  }
  // A focus that was hidden or made unusable (a bought ball's buy button) moves on.
  if (unusable(m_selectedIndex) && selectedButton.get() == buttons[static_cast<std::size_t>(m_selectedIndex)].get())
    step(+1);
  showFocus(true);
  // The ring stays lit while typing, but this panel neither reads keys nor counts the lock down.
  if (typing) return;

  const engine::Time& time = scene().time();
  if (s_lockFrame != time.frameCount()) {
    s_lockFrame = time.frameCount();
    // Counted before the press is tested: with frames of 0.04 s a lock of 0.1 goes to 0.06, 0.02
    // and -0.02, so the third frame accepts a press.
    K_BUTTON_PRESS -= time.unscaledDeltaTime();
  }

  if (input->buttonWentDown(engine::NamedButton::Select)) {
    if (K_BUTTON_PRESS <= 0.0f) {
      K_BUTTON_PRESS = PRESS_LOCK_SECONDS;
      if (engine::Selectable* focused = selectedButton.get()) {
        engine::Log::info("ButtonToggle:PRESS");
        // Consumed before the click, so that a panel the click opens does not take the same press
        // as its own.
        input->consume(engine::NamedButton::Select);
        engine::UISystem::click(focused->gameObject());
      }
    } else {
      std::ostringstream line;
      line << "m_buttonPress" << K_BUTTON_PRESS;
      engine::Log::info(line.str());
    }
  }
  if (input->buttonWentDown(engine::NamedButton::Prev)) step(-1);
  if (input->buttonWentDown(engine::NamedButton::Next)) step(+1);
  if (input->buttonWentDown(engine::NamedButton::Pause)) {
    // The press lock does not hold this key back. Without a usable back button the press is not
    // consumed and stays for other readers.
    if (engine::Button* back = backButton.get(); back && back->isActiveAndEnabled()) {
      input->consume(engine::NamedButton::Pause);
      engine::UISystem::click(back->gameObject());
    }
  }
}

PUTT_COMPONENT(ButtonToggle) {
  type.field("buttons", &ButtonToggle::buttons)
      .field("selectedButton", &ButtonToggle::selectedButton)
      .field("unselectedColor", &ButtonToggle::unselectedColor)
      .field("selectedColor", &ButtonToggle::selectedColor)
      .field("useButtonToggle", &ButtonToggle::useButtonToggle)
      .field("backButton", &ButtonToggle::backButton);
  type.method("init", &ButtonToggle::init);
}

}  // namespace game

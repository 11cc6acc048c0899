// Key and game-pad navigation over a panel's controls: a focus that "PrevButton" and
// "NextButton" move over `buttons` (wrapping at both ends) and a "SelectButton" press that
// clicks the focused control as a tap would (engine::UISystem::click): a button is pressed, a
// toggle flips, an input field starts editing.
//
// Set-up, before the first frame: the shared press lock K_BUTTON_PRESS is cleared; with
// useButtonToggle off the component removes itself; otherwise init(): the focus goes to
// entry 0, and the panel's own UIRect and its world position (the rest position) are recorded.
//
// Every frame, only while the panel rests in view (a panel that slid away, or is still
// sliding, ignores the keys): with a slide Animator on the panel, "in view" is the animator's
// own word (in view and not moving); without one, the panel must sit exactly at its rest
// position. The keys are also left alone while an input field is being edited (they type) and
// in the frame that editing ended (the Return that ends it presses nothing). Then:
//   - the lock counts down by the frame's UNSCALED time, once per frame however many panels
//     are at rest, so that it lasts 0.1 s of real time also in a paused hole (time scale 0);
//   - "SelectButton": when the lock has run out it is set to 0.1 s, "ButtonToggle:PRESS" is
//     logged and the focused control clicked; a press within the lock logs
//     "m_buttonPress<seconds left>" and does nothing else. The lock is class-wide: a press on
//     one panel also blocks the next press on any other panel for 0.1 s;
//   - "PrevButton" / "NextButton": the index moves by one, wrapping, and selectIndex follows.
//     An entry that is there but cannot be used (hidden, or not interactable: a locked hole, a
//     bought ball's buy button) is stepped over in the same direction;
//   - "PauseGame" (Escape, Android Back, pad B or Start) clicks `backButton` when there is one:
//     the way back of a panel, the safe answer of a question.
//
// selectIndex(i) paints the control that loses the focus with unselectedColor and the new one
// with selectedColor (the control's image colour) and moves the focus flag that draws the focus
// ring (engine::Selectable::setKeyFocus); the ring shows only while this panel takes the keys.
// An index outside `buttons`, or a control that is gone, leaves the previous focus. The index is
// not corrected when `buttons` is replaced by a shorter list (the paged level grid replaces it):
// "NextButton" then wraps to 0.
//
// A panel that holds another navigation inside it (a question over the panel) gives the keys to
// that one while it is active: the panel's own navigation is switched off meanwhile by whoever
// opens the question (OptionsMenu does).
//
// Scene fields: buttons [[] : paths of objects with a Button, Toggle or InputField],
// selectedButton [null], unselectedColor [white], selectedColor [green (0, 1, 0, 1)],
// useButtonToggle [true], backButton [null: a Button].
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class Selectable;
class UIRect;
}  // namespace engine

namespace game {

class ButtonToggle : public engine::Component {
 public:
  // Seconds a select press locks further select presses.
  static constexpr float PRESS_LOCK_SECONDS = 0.1f;

  std::vector<engine::Ref<engine::Selectable>> buttons;
  engine::Ref<engine::Selectable> selectedButton;
  engine::Color unselectedColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color selectedColor{0.0f, 1.0f, 0.0f, 1.0f};
  bool useButtonToggle = true;
  engine::Ref<engine::Button> backButton;

  int m_selectedIndex = 0;
  engine::Ref<engine::UIRect> m_rectTransform;
  glm::vec3 m_orgPos{0.0f};

  // Time until the next select press is accepted, shared by every ButtonToggle.
  inline static float K_BUTTON_PRESS = 0.0f;

  void start() override;
  void update() override;
  void onDisable() override;
  void init();
  void selectIndex(int index);

  // Whether the panel rests in view and so takes the keys (see the top of this file).
  bool atRest() const;

 private:
  // Whether entry `index` exists but cannot take the focus (hidden or not interactable).
  bool unusable(int index) const;
  // Moves the index one step (+1 / -1) with the wrap, then over unusable entries.
  void step(int direction);
  void showFocus(bool shown);

  // The frame in which the shared lock last counted down (so it counts once per frame).
  inline static std::int64_t s_lockFrame = -1;
};

}  // namespace game

// Key and game-pad navigation over a panel's buttons: a highlight that "PrevButton" and
// "NextButton" move over `buttons` (wrapping at both ends) and a "SelectButton" press that
// clicks the highlighted button as a tap would (engine::UISystem::click).
//
// Set-up, before the first frame: the shared press lock K_BUTTON_PRESS is cleared; with
// useButtonToggle off the component removes itself; otherwise init(): the highlight goes to
// button 0, and the panel's own UIRect and its world position (the rest position) are recorded.
//
// Every frame, only while the panel sits exactly at its rest position (a panel that slid away,
// or is still sliding, ignores the keys):
//   - the lock counts down by the frame's UNSCALED time, once per frame however many panels
//     are at rest, so that it lasts 0.1 s of real time also in a paused hole (time scale 0);
//   - "SelectButton": when the lock has run out it is set to 0.1 s, "ButtonToggle:PRESS" is
//     logged and the highlighted button clicked; a press within the lock logs
//     "m_buttonPress<seconds left>" and does nothing else. The lock is class-wide: a press on
//     one panel also blocks the next press on any other panel for 0.1 s;
//   - "PrevButton" / "NextButton": the index moves by one, wrapping, and selectIndex follows.
//
// selectIndex(i) paints the button that loses the highlight with unselectedColor and the new
// one with selectedColor (the button's image colour); an index outside `buttons`, or a button
// that is gone, leaves the previous highlight. The index is not corrected when `buttons` is
// replaced by a shorter list (the paged level grid replaces it): "NextButton" then wraps to 0.
//
// Scene fields: buttons [[] : paths of objects with a Button], selectedButton [null],
// unselectedColor [white], selectedColor [green (0, 1, 0, 1)], useButtonToggle [true].
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class UIRect;
}  // namespace engine

namespace game {

class ButtonToggle : public engine::Component {
 public:
  // Seconds a select press locks further select presses.
  static constexpr float PRESS_LOCK_SECONDS = 0.1f;

  std::vector<engine::Ref<engine::Button>> buttons;
  engine::Ref<engine::Button> selectedButton;
  engine::Color unselectedColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color selectedColor{0.0f, 1.0f, 0.0f, 1.0f};
  bool useButtonToggle = true;

  int m_selectedIndex = 0;
  engine::Ref<engine::UIRect> m_rectTransform;
  glm::vec3 m_orgPos{0.0f};

  // Time until the next select press is accepted, shared by every ButtonToggle.
  inline static float K_BUTTON_PRESS = 0.0f;

  void start() override;
  void update() override;
  void init();
  void selectIndex(int index);

 private:
  // The frame in which the shared lock last counted down (so it counts once per frame).
  inline static std::int64_t s_lockFrame = -1;
};

}  // namespace game

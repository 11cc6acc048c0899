// GameMenu: a hole scene's own pause and result menu, driven by commands and the pause key.
//
// In play the `gameMenu` panel is shown. The "PauseGame" input button (Escape, P, Android Back,
// pad Start or B) pauses the game (the pause flag: time scale 0) and brings `pauseMenu` in over
// `gameMenu`; pressed again while paused it resumes, as "Unapuse" does. Once the result panel is
// up ("unlock") the pause key does nothing.
//
// In a hole scene with the hole's own panels the key works through them: the play panel's pause
// (PlayState: the hole state "PAUSE" is announced) and the pause panel's resume (PauseState), so
// the key and the on-screen buttons always agree on whether the game is paused; the pause flag
// itself tells which way the key goes. The key does nothing while the hole controller is not in
// play: before the start button was pressed and once the hole is over.
//
// Commands (exact strings, tested in this order; anything else does nothing). Every command that
// leaves the pause sets time back to normal before it loads a scene:
//   Restart   load this scene again
//   Unapuse   resume; `gameMenu` over `pauseMenu`
//   unlock    the hole is over: `resultMenu` over `gameMenu`, the pause key is off from now on
//   MainMenu  load scene 1, the main menu
//   Next      log "next <index + 1>", load the next scene (the consent scene, and so the menu,
//             when this is the last one)
// useFadeOut(n): time back to normal, load scene n.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

class GameMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> pauseMenu;
  engine::Ref<engine::GameObject> gameMenu;
  engine::Ref<engine::GameObject> resultMenu;
  bool m_gameover = false;

  void update() override;
  void onCommand(const std::string& str);
  void useFadeOut(int sceneToLoad);

  bool paused() const { return m_paused; }

 private:
  void pause();
  void resume();
  bool m_paused = false;
};

}  // namespace game

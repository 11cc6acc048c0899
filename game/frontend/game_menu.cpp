// The in-hole pause and result menu; see game_menu.h.
#include "game/frontend/game_menu.h"

#include "engine/components/input_system.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/game_config.h"
#include "game/ball/game_script.h"
#include "game/core/qelt_constants.h"
#include "game/game_info.h"
#include "game/presentation/hole_screens.h"

namespace game {

// Turns the pause key and command strings into changes of the shared pause flag, the visible panel
// and the loaded scene. Pausing and resuming each go through the scene's own panel component when
// one is found, and otherwise set the flag and fade the panels here. Commands that leave the scene
// all end in useFadeOut.
void GameMenu::update() {
  engine::Input* input = engine::currentInput();
  if (!input || m_gameover || !input->buttonWentDown(engine::NamedButton::Pause)) return;
  // A scene without a GameScript skips this test, so the key works there in any state.
  if (const GameScript* hole = scene().findObjectOfType<GameScript>();
      hole && hole->m_state != State::PLAY && hole->m_state != State::PAUSE)
    return;
  // Consumed only after the checks above pass, so an ignored press stays available to other
  // readers.
  input->consume(engine::NamedButton::Pause);
  // The pause flag, not a flag of this menu's own: the pause panel's buttons resume too.
  if (GameConfig::getPaused()) {
    resume();
  } else {
    pause();
  }
}

void GameMenu::pause() {
  m_paused = true;
  if (PlayState* play = scene().findObjectOfType<PlayState>()) {
    play->PauseGame();
  } else {
    GameConfig::setPaused(true);
    Qelt::Constants::fadeInFadeOut(pauseMenu.get(), gameMenu.get());
  }
  if (engine::GameObject* panel = pauseMenu.get()) panel->setActive(true);
}

void GameMenu::resume() {
  m_paused = false;
  if (PauseState* panel = scene().findObjectOfType<PauseState>()) {
    // The pause panel does the whole resume; returning here keeps the flag and the fade from being
    // handled twice.
    panel->resume();
    return;
  }
  GameConfig::setPaused(false);
  Qelt::Constants::fadeInFadeOut(gameMenu.get(), pauseMenu.get());
}

void GameMenu::onCommand(const std::string& str) {
  engine::Runtime& runtime = scene().runtime();
  if (str == "Restart") {
    useFadeOut(runtime.currentSceneIndex());
  } else if (str == "Unapuse") {
    resume();
  } else if (str == "unlock") {
    // Nothing in this class clears m_gameover again, so update ignores the key for the rest of
    // this menu's life.
    m_gameover = true;
    m_paused = false;
    GameConfig::setPaused(false);
    Qelt::Constants::fadeInFadeOut(resultMenu.get(), gameMenu.get());
  } else if (str == "MainMenu") {
    useFadeOut(SCENE_MAIN_MENU);
  } else if (str == "Next") {
    const int next = runtime.currentSceneIndex() + 1;
    engine::Log::info("next " + std::to_string(next));
    // With five scenes, index 4 gives next 5, which is not below the count, so the consent scene
    // is loaded instead.
    useFadeOut(next < runtime.sceneCount() ? next : SCENE_CONSENT);
  }
}

void GameMenu::useFadeOut(int sceneToLoad) {
  m_paused = false;
  // The flag belongs to GameConfig rather than to this menu, so it is cleared before the scene is
  // left.
  GameConfig::setPaused(false);
  scene().runtime().loadScene(sceneToLoad);
}

PUTT_COMPONENT(GameMenu) {
  type.field("pauseMenu", &GameMenu::pauseMenu);
  type.field("gameMenu", &GameMenu::gameMenu);
  type.field("resultMenu", &GameMenu::resultMenu);
}
PUTT_UI_METHOD(GameMenu, onCommand);
PUTT_UI_METHOD(GameMenu, useFadeOut);

}  // namespace game

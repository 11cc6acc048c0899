// The hole's panels; see hole_screens.h.
#include "game/presentation/hole_screens.h"

#include "engine/components/audio_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/core/game_config.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"
#include "game/core/qelt_constants.h"
#include "game/core/widgets.h"

namespace game {

using Panels = Qelt::Constants;

// [SECTION] Intro panel

void InitState::onEnable() { GolfManager::onStartHole.subscribe(*this, &InitState::onShowStart); }
// Undoes the subscription made in onEnable, so the start button is not brought up by a hole start
// while this component is disabled.
void InitState::onDisable() { GolfManager::onStartHole.unsubscribe(*this, &InitState::onShowStart); }

void InitState::start() {
  m_gameScript = engine::Ref<GameScript>(scene().findObjectOfType<GameScript>());
}

void InitState::onShowStart() {
  if (engine::GameObject* button = startButtonGO.get()) button->setActive(true);
}

// The button goes first so it can't be pressed twice. In fadeInFadeOut the first argument is the
// panel to show and the second the one to hide. The game start is announced last, once the panel
// switch has been requested.
void InitState::onStart() {
  if (engine::GameObject* button = startButtonGO.get()) button->setActive(false);
  Panels::fadeInFadeOut(playState.get(), introState.get());
  BaseGameManager::startGame();
}

// [SECTION] Play panel

void PlayState::start() {
  m_gameScript = engine::Ref<GameScript>(scene().findObjectOfType<GameScript>());
  // The hole label is written once, here, while update() rewrites the stroke label every frame.
  // Without a GameScript the label keeps the scene's text.
  if (GameScript* controller = m_gameScript.get())
    widgets::setText(holeGT.get(), "Hole : " + std::to_string(controller->LevelNo()));
}

void PlayState::update() {
  GameScript* controller = m_gameScript.get();
  if (controller && scoreGT)
    widgets::setText(scoreGT.get(), "Strokes : " + std::to_string(controller->getNomStrokes()));
}

void PlayState::PauseGame() { onPause(); }

// Announces PAUSE as a hole state before setting the pause flag. RollCamera listens for that state
// to suspend its chase.
void PlayState::onPause() {
  GameManager::enterState(stateName(State::PAUSE));
  GameConfig::setPaused(true);
  Panels::fadeInFadeOut(pauseState.get(), playState.get());
}

// [SECTION] Pause panel

void PauseState::start() {
  m_gameScript = engine::Ref<GameScript>(scene().findObjectOfType<GameScript>());
}

// With a GameScript the unpausing is left to its resume(); without one the pause flag is cleared
// directly, so the game can't stay stuck. Either way the panels swap back, the reverse of onPause.
void PauseState::resume() {
  if (GameScript* controller = m_gameScript.get())
    controller->resume();
  else
    GameConfig::setPaused(false);
  Panels::fadeInFadeOut(playPanel.get(), pausePanel.get());
}

void PauseState::returnToMain() {
  MatchManager::leaveMatch();
  scene().runtime().loadScene(0);
}

// [SECTION] Score panel

void ScoreState::onEnable() { BaseGameManager::onGameOver.subscribe(*this, &ScoreState::onGameOver); }
void ScoreState::onDisable() {
  BaseGameManager::onGameOver.unsubscribe(*this, &ScoreState::onGameOver);
}

// Looks for the GameScript on the object tagged "Game", not by type as the other panels do. If
// nothing has that tag, getAudioClip returns an empty string.
void ScoreState::start() {
  widgets::clearClickActions(startButtonGO.get());
  if (engine::GameObject* tagged = scene().findWithTag("Game"))
    m_gameScript = engine::Ref<GameScript>(tagged->getComponent<GameScript>());
}

// One stroke is tested before the list, so strokeACs[1] is never used. With six entries, counts 0
// and 2 to 5 pick their own entry, 1 gives holeInOneAC and 6 gives no clip. The check for negative
// counts must precede the cast, which would turn them into huge indexes.
std::string ScoreState::getAudioClip() const {
  GameScript* controller = m_gameScript.get();
  if (!controller) return {};
  const int strokes = controller->getNomStrokes();
  if (strokes == 1) return holeInOneAC;
  if (strokes >= 0 && strokes < static_cast<int>(strokeACs.size()))
    return strokeACs[static_cast<std::size_t>(strokes)];
  return {};
}

void ScoreState::onGameOver(bool victory) {
  // The null first argument means nothing fades in; the score panel is activated directly below.
  Panels::fadeInFadeOut(nullptr, playState.get());
  // After a victory, or when no replacement text is set, the title keeps what the scene gave it.
  if (!victory && !givenUpTitle.empty()) widgets::setText(titleGT.get(), givenUpTitle);
  if (engine::GameObject* panel = scorePanel.get()) panel->setActive(true);
  if (auto* source = getComponent<engine::AudioSource>()) {
    const std::string clip = getAudioClip();
    if (!clip.empty()) source->playOneShot(clip);
  }
  if (engine::GameObject* button = startButtonGO.get()) button->setActive(true);
}

PUTT_COMPONENT(InitState) {
  type.field("startButtonGO", &InitState::startButtonGO)
      .field("introState", &InitState::introState)
      .field("playState", &InitState::playState);
  type.method("onStart", &InitState::onStart).method("onShowStart", &InitState::onShowStart);
}

PUTT_COMPONENT(PlayState) {
  type.field("holeGT", &PlayState::holeGT)
      .field("scoreGT", &PlayState::scoreGT)
      .field("pauseState", &PlayState::pauseState)
      .field("playState", &PlayState::playState);
  type.method("PauseGame", &PlayState::PauseGame);
}

PUTT_COMPONENT(PauseState) {
  type.field("playPanel", &PauseState::playPanel).field("pausePanel", &PauseState::pausePanel);
  type.method("resume", &PauseState::resume).method("returnToMain", &PauseState::returnToMain);
}

// Only fields are registered: onGameOver is reached through the event subscription, not by name.
PUTT_COMPONENT(ScoreState) {
  type.field("holeInOneAC", &ScoreState::holeInOneAC)
      .field("strokeACs", &ScoreState::strokeACs)
      .field("startButtonGO", &ScoreState::startButtonGO)
      .field("scorePanel", &ScoreState::scorePanel)
      .field("playState", &ScoreState::playState)
      .field("titleGT", &ScoreState::titleGT)
      .field("givenUpTitle", &ScoreState::givenUpTitle);
}

}  // namespace game

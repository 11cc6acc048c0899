// The four panels of a hole and their controllers: the intro panel with the start button
// (InitState), the play panel with the hole and stroke labels and the pause button
// (PlayState), the pause panel (PauseState) and the score panel shown when the hole ends
// (ScoreState). Panels change only through the panel switch Qelt::Constants::fadeInFadeOut.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/ball/ball_links.h"

namespace game {

class GameScript;

class InitState : public engine::Component {
 public:
  engine::Ref<engine::GameObject> startButtonGO;
  engine::Ref<engine::GameObject> introState;
  engine::Ref<engine::GameObject> playState;

  void onStart();       // the start button
  void onShowStart();   // the start-hole event

  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  engine::Ref<GameScript> m_gameScript;
};

class PlayState : public engine::Component {
 public:
  engine::Ref<engine::GameObject> holeGT;   // "Hole : N"
  engine::Ref<engine::GameObject> scoreGT;  // "Strokes : N", optional
  engine::Ref<engine::GameObject> pauseState;
  engine::Ref<engine::GameObject> playState;

  void PauseGame();  // the pause button
  void onPause();

  void start() override;
  void update() override;

 private:
  engine::Ref<GameScript> m_gameScript;
};

class PauseState : public engine::Component {
 public:
  engine::Ref<engine::GameObject> playPanel;
  engine::Ref<engine::GameObject> pausePanel;

  void resume();        // the resume button
  void returnToMain();  // the back-to-menu button

  void start() override;

 private:
  engine::Ref<GameScript> m_gameScript;
};

class ScoreState : public engine::Component, public HoleScorePanel {
 public:
  std::string holeInOneAC;               // clip references
  std::vector<std::string> strokeACs;    // by raw stroke count; empty entries play nothing
  engine::Ref<engine::GameObject> startButtonGO;
  engine::Ref<engine::GameObject> scorePanel;
  engine::Ref<engine::GameObject> playState;
  // A hole that ends without the ball in the cup (the stroke limit, giving up) says so: the
  // title label shows `givenUpTitle` instead of the scene's text of a holed ball.
  engine::Ref<engine::GameObject> titleGT;
  std::string givenUpTitle;

  void onGameOver(bool victory);
  // The clip for the hole's stroke count, or "" for none.
  std::string getAudioClip() const;
  engine::GameObject* startButton() const override { return startButtonGO.get(); }

  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  engine::Ref<GameScript> m_gameScript;
};

}  // namespace game

// The hole controller: the hole's state, the strokes against the stroke limit, the end of the
// hole (cup, stroke limit, giving up), the points added to the saved total, the single-player
// unlocking step, and the next-hole and back-to-menu actions of the hole's buttons.
//
// It does not move the ball: the ball calls it at each step of a stroke, and it answers by
// announcing hole states through GameManager, which the cameras and the controller itself
// follow. It lives on the scene object tagged "Game", under the match flow manager.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace game {

class BallScript;
class HoleScorePanel;

enum class State : int {
  INIT = 0,
  PLAY = 1,
  PAUSE = 2,
  SHOWSCORE = 3,
  SUBMTSCORE = 4,
  WATER_HAZARD = 8,
  ROLL = 16,
};

const std::string& stateName(State state);

class GameScript : public engine::Component {
 public:
  // ---- scene-set values ----
  engine::Ref<engine::GameObject> NextLevelText;  // text label; looked up by name while missing
  int currentNumberOfStrokes = 0;
  int maxNomStrokes = 1000;
  std::string big10AC;    // clip of a failed hole
  std::string falloutAC;  // clip of a fall
  std::string winAC;      // clip of a hole won
  engine::Ref<engine::GameObject> scoresPanel;
  engine::Ref<engine::GameObject> levelUpPanel;
  engine::Ref<engine::GameObject> CountDown;
  State m_state = State::INIT;
  engine::Color ambientColor{0.2f, 0.2f, 0.2f, 1.0f};
  engine::Ref<engine::GameObject> singlePlayerScoreText;

  // ---- called by the ball ----
  void placeBall();
  void onRollMode();
  void onStrokeEnd();
  void onAimMode();
  void onFallOutStart();
  void victory();
  int GetHole() const;
  int getNomStrokes() const { return currentNumberOfStrokes; }

  // ---- for the hole's buttons and other components ----
  void giveUp();
  void takeMaximumNumberOfStrokes();
  void finishHole();
  void resume();
  void NextLevel();
  void returnToMain();
  int LevelNo() const;

  // ---- hub handlers ----
  void onFindBall(BallScript& script);
  void onEnterState(const std::string& state);
  void onTimesUp();
  void startGame();

  BallScript* ball() const { return m_ballScript.get(); }
  bool failedToGetInHole() const { return m_failedToGetInHole; }
  bool finishedHoleRaised() const { return m_finishedHole; }
  // The hole's score panel, found when the controller woke; null when the scene has none.
  HoleScorePanel* scoreState() const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void announce(State state);
  void UpdateScore();
  void raiseFinishHoleOnce();
  void playOnce(const std::string& clip);

  bool m_failedToGetInHole = false;
  engine::Ref<BallScript> m_ballScript;
  engine::Ref<engine::GameObject> m_scoreStateGO;
  engine::Ref<engine::Component> m_ss2;  // the score panel's component (a HoleScorePanel)
  bool m_finishedHole = false;
  bool m_nextLevelActionAdded = false;
  bool m_givingUp = false;  // inside takeMaximumNumberOfStrokes: the ball's win is a give-up
};

}  // namespace game

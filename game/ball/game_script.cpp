// The hole controller; see game_script.h.
#include "game/ball/game_script.h"

#include <array>

#include "engine/components/audio_components.h"
#include "engine/components/render_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "game/ball/ball_links.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"
#include "game/core/saved_data.h"
#include "game/core/widgets.h"
#include "game/game_info.h"

namespace game {

const std::string& stateName(State state) {
  static const std::array<std::string, 7> NAMES = {"INIT", "PLAY", "PAUSE", "SHOWSCORE",
                                                   "SUBMTSCORE", "WATER_HAZARD", "ROLL"};
  switch (state) {
    case State::INIT: return NAMES[0];
    case State::PLAY: return NAMES[1];
    case State::PAUSE: return NAMES[2];
    case State::SHOWSCORE: return NAMES[3];
    case State::SUBMTSCORE: return NAMES[4];
    case State::WATER_HAZARD: return NAMES[5];
    case State::ROLL: return NAMES[6];
  }
  return NAMES[0];
}

void GameScript::announce(State state) { GameManager::enterState(stateName(state)); }

// [SECTION] Lifecycle

void GameScript::awake() {
  engine::RenderSettings::setAmbientLight(ambientColor);
  GameConfig::setPaused(false);
  // Inactive objects included: the objects of a scene file come to life one after another,
  // and the score panel's may not be live yet when this one wakes.
  if (HoleScorePanel* score = scene().findObjectOfType<HoleScorePanel>(true)) {
    auto& component = dynamic_cast<engine::Component&>(*score);
    m_ss2 = engine::Ref<engine::Component>(component);
    m_scoreStateGO = engine::Ref<engine::GameObject>(component.gameObject());
  }
  announce(State::INIT);
}

void GameScript::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &GameScript::onFindBall);
  GameManager::onEnterState.subscribe(*this, &GameScript::onEnterState);
  BaseGameManager::onTimeout.subscribe(*this, &GameScript::onTimesUp);
  BaseGameManager::onGameStart.subscribe(*this, &GameScript::startGame);
}

void GameScript::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &GameScript::onFindBall);
  GameManager::onEnterState.unsubscribe(*this, &GameScript::onEnterState);
  BaseGameManager::onTimeout.unsubscribe(*this, &GameScript::onTimesUp);
  BaseGameManager::onGameStart.unsubscribe(*this, &GameScript::startGame);
}

void GameScript::update() {
  if (!NextLevelText)
    if (engine::GameObject* label = scene().find("NextLevelText"))
      NextLevelText = engine::Ref<engine::GameObject>(label);
  if (m_state == State::PLAY || m_state == State::PAUSE)
    m_state = GameConfig::getPaused() ? State::PAUSE : State::PLAY;
}

// [SECTION] Hub handlers

void GameScript::onFindBall(BallScript& script) { m_ballScript = engine::Ref<BallScript>(script); }

void GameScript::onEnterState(const std::string& state) {
  if (state != stateName(State::PLAY)) return;
  if (BallScript* ball = m_ballScript.get()) ball->setMode(BallMode::AIM);
  m_state = State::PLAY;
}

void GameScript::onTimesUp() {
  if (!m_finishedHole) giveUp();
}

void GameScript::startGame() {
  if (BallScript* ball = m_ballScript.get()) ball->setMode(BallMode::AIM);
  m_state = State::PLAY;
}

// [SECTION] Called by the ball

void GameScript::placeBall() {
  if (BallScript* ball = m_ballScript.get()) ball->setMode(BallMode::AIM);
  m_state = State::PLAY;
}

void GameScript::onRollMode() { ++currentNumberOfStrokes; }

void GameScript::onStrokeEnd() {
  // A ball that dropped into the cup with the last stroke the limit allows has won the hole:
  // only a stroke that ends outside the cup at the limit, or giving up, fails it.
  const BallScript* ball = m_ballScript.get();
  const bool holed = ball && ball->hasWon() && !m_givingUp;
  if (currentNumberOfStrokes >= maxNomStrokes) {
    if (!holed) m_failedToGetInHole = true;
    announce(State::SHOWSCORE);
  } else {
    announce(State::PLAY);
  }
}

void GameScript::onAimMode() {
  if (BallScript* ball = m_ballScript.get()) {
    ball->lookAtHole();
    ball->setMode(BallMode::AIM);
  }
  announce(State::PLAY);
}

void GameScript::onFallOutStart() {
  if (BallScript* ball = m_ballScript.get(); ball && ball->hasWon()) return;
  announce(State::WATER_HAZARD);
  engine::Log::info("EnterWater");
  auto* source = getComponent<engine::AudioSource>();
  if (source && !falloutAC.empty()) {
    engine::Log::info("EnterWater2");
    source->playOneShot(falloutAC);
  }
}

void GameScript::raiseFinishHoleOnce() {
  if (m_finishedHole) return;
  m_finishedHole = true;  // set first: a handler that ends the hole again must not raise twice
  GolfManager::finishHole();
}

void GameScript::playOnce(const std::string& clip) {
  if (clip.empty()) return;
  if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(clip);
}

void GameScript::victory() {
  const bool wasPlaying = m_state == State::PLAY || m_state == State::PAUSE;
  if (wasPlaying) {
    m_state = State::SHOWSCORE;
    raiseFinishHoleOnce();
    UpdateScore();
    playOnce(m_failedToGetInHole ? big10AC : winAC);
  }
  if (!SavedData::isSinglePlayer()) {
    if (engine::GameObject* panel = scoresPanel.get()) panel->setActive(true);
    return;
  }
  const HoleScorePanel* score = scoreState();
  engine::GameObject* startButton = score ? score->startButton() : nullptr;
  if (startButton) {
    // Added once per hole: a second victory (the hole given up after the cup, say) must not
    // make one press of the button ask for the next hole twice.
    if (!m_nextLevelActionAdded) {
      m_nextLevelActionAdded = true;
      widgets::addClickAction(startButton, [self = engine::Ref<GameScript>(this)] {
        if (GameScript* controller = self.get()) controller->NextLevel();
      });
    }
    startButton->transform().setLocalScale(startButton->transform().localScale() / 1.5f);
    widgets::scaleFont(startButton, 2.0f);
  }
  const int unlocked = SavedData::levelManager();
  const int selected = SavedData::selectedLevel();
  if (selected == unlocked + 1) {
    SavedData::setLevelManager(selected);
    SavedData::setSelectedLevel(selected);
    engine::Log::error("LevelComplete");
  }
  if (engine::GameObject* panel = levelUpPanel.get()) panel->setActive(true);
}

void GameScript::UpdateScore() {
  // Saturates at the int range rather than wrapping to a negative total.
  const int total = SavedData::addToTotalScore(SavedData::holePoints(currentNumberOfStrokes));
  std::string text = "Total Score Is :" + std::to_string(total);
  if (scene().runtime().currentSceneIndex() == lastHoleScene(scene().runtime()))
    text += "\n All Levels Completed \n More levels Comming soon. ";
  widgets::setText(singlePlayerScoreText.get(), text);
}

HoleScorePanel* GameScript::scoreState() const { return dynamic_cast<HoleScorePanel*>(m_ss2.get()); }

int GameScript::GetHole() const { return scene().runtime().currentSceneIndex(); }

// [SECTION] Buttons

void GameScript::giveUp() {
  takeMaximumNumberOfStrokes();
  GameConfig::setPaused(false);
}

void GameScript::takeMaximumNumberOfStrokes() {
  const bool wasPlaying = m_state == State::PLAY || m_state == State::PAUSE;
  m_failedToGetInHole = true;
  currentNumberOfStrokes = maxNomStrokes;
  m_givingUp = true;
  if (BallScript* ball = m_ballScript.get()) ball->victory();
  m_givingUp = false;
  raiseFinishHoleOnce();
  // A single-player hole given up ends on the same panel as one holed, with the play panel
  // taken away and the next hole offered: the panels hear a game over that was not won.
  if (wasPlaying && m_state == State::SHOWSCORE && SavedData::isSinglePlayer()) BaseGameManager::gameover(false);
}

void GameScript::finishHole() { raiseFinishHoleOnce(); }

void GameScript::resume() { GameConfig::setPaused(false); }

void GameScript::NextLevel() {
  if (NextHole* flow = scene().findObjectOfType<NextHole>()) flow->LoadNextLevel();
}

void GameScript::returnToMain() {
  MatchManager::leaveMatch();
  scene().runtime().loadScene(SCENE_CONSENT);
}

int GameScript::LevelNo() const { return holeNumber(scene().runtime().currentSceneIndex()); }

PUTT_COMPONENT(GameScript) {
  type.field("NextLevelText", &GameScript::NextLevelText)
      .field("currentNumberOfStrokes", &GameScript::currentNumberOfStrokes)
      .field("maxNomStrokes", &GameScript::maxNomStrokes)
      .field("big10AC", &GameScript::big10AC)
      .field("falloutAC", &GameScript::falloutAC)
      .field("winAC", &GameScript::winAC)
      .field("scoresPanel", &GameScript::scoresPanel)
      .field("levelUpPanel", &GameScript::levelUpPanel)
      .field("CountDown", &GameScript::CountDown)
      .field("m_state", &GameScript::m_state,
             {{"INIT", State::INIT}, {"PLAY", State::PLAY}, {"PAUSE", State::PAUSE},
              {"SHOWSCORE", State::SHOWSCORE}})
      .field("ambientColor", &GameScript::ambientColor)
      .field("singlePlayerScoreText", &GameScript::singlePlayerScoreText);
  type.method("giveUp", &GameScript::giveUp)
      .method("finishHole", &GameScript::finishHole)
      .method("resume", &GameScript::resume)
      .method("NextLevel", &GameScript::NextLevel)
      .method("returnToMain", &GameScript::returnToMain);
}

}  // namespace game

// The match flow manager; see network_manager.h.
#include "game/online/network_manager.h"

#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/log/log.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/core/game_config.h"
#include "game/core/keys.h"
#include "game/core/saved_data.h"
#include "game/game_info.h"
#include "game/online/online_checks.h"
#include "game/presentation/hole_screens.h"
#include "game/presentation/score_card.h"
#include "game/core/hubs.h"
#include "game/online/level_up.h"
#include "game/online/match_card.h"
#include "game/online/network_player.h"
#include "game/online/online_ids.h"
#include "game/online/player_scores.h"
#include "game/online/return_to_home.h"
#include "game/online/room_service.h"
#include "game/core/widgets.h"
#include "net/client/client.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Runs a hole from placing the ball to asking for the next scene. start() chooses online or
// offline play and keeps the choice in m_online, which update(), LoadNextLevel() and onDisable()
// read later. Online, a finish report reaches CountDown(), whose room call comes back as
// StartCountdown() and lets update() run the timer down. When it runs out, runTimeOut() shows the
// scores and starts the coroutine that counts to the next level. IsLoading, timerstarted and the
// m_ flags are latches that let each of these steps happen once per hole.
net::Client* roomClient() {
  RoomService* rooms = RoomService::current();
  return rooms && rooms->client().inRoom() ? &rooms->client() : nullptr;
}

}  // namespace

void NetworkManager::start() {
  initState = engine::Ref<InitState>(gameObject().getComponentInChildren<InitState>(true));
  gameScript = engine::Ref<GameScript>(gameObject().getComponentInChildren<GameScript>(true));
  if (net::Client* client = roomClient()) client->setSendRate(60);
  // Against another player the pause menu stops nothing but this player's input.
  GameConfig::setMatchRunsOn(!SavedData::isSinglePlayer() && roomClient());
  if (!SavedData::isSinglePlayer()) {
    if (net::Client* client = roomClient()) {
      // Set only on this path, with a room present. It is not taken back if the room is lost
      // later, so code that needs the connection asks roomClient() again and handles null.
      m_online = true;
      // A new match (a rematch included) starts with nobody asking for the next one.
      if (scene().runtime().currentSceneIndex() == SCENE_FIRST_HOLE)
        client->setPlayerProperties(client->localPlayerId(), {{ReturnToHomeOnDisconnect::REMATCH, net::Value(false)}});
      OnlineMode();
      // Loaded here but not yet running: update() leaves the timer alone until StartCountdown()
      // sets startCounter.
      timer = TimeToWaitForPlayer;
      if (InitState* intro = initState.get())
        if (engine::GameObject* button = intro->startButtonGO.get()) button->setActive(false);
      // The label has to be swapped before the "Waiting For Player..." text below, because
      // UpdateInfoText() writes to whatever NextLevelText refers to at that moment.
      if (GameScript* controller = gameScript.get(); controller && onlineNextLevelText)
        controller->NextLevelText = onlineNextLevelText;
      // The pause panel's card is the match's, as the room agreed it, not the last round alone.
      for (ScoreCard* grid : scene().findObjectsOfType<ScoreCard>(true)) grid->entriesSource = MatchCard::localEntries;
      // The match's score board takes the place of the single-player result card and its NEXT.
      if (ScoreState* result = scene().findObjectOfType<ScoreState>(true)) {
        result->scorePanel = {};
        result->startButtonGO = {};
      }
      invoke("AutoStart", 2.0f);
      UpdateInfoText("Waiting For Player...");
      // Repeats because the other player's ball may appear later than this one; FindPlayers()
      // returns at once when it already holds two.
      invokeRepeating("FindPlayers", 1.0f, 1.0f);
      return;
    }
    engine::Log::error("Not in an online room: the hole is played alone");
  }
  OfflineMode();
  if (GameScript* controller = gameScript.get()) {
    if (engine::GameObject* label = controller->NextLevelText.get()) {
      label->transform().setLocalScale(label->transform().localScale() / 1.5f);
      widgets::setText(label, "NEXT");
    }
  }
}

// Puts the selected ball on spawn point 0, enables it and announces it with findBall(). A missing
// spawn point is only logged and leaves the hole without a ball, while a missing template or
// BallScript throws.
void NetworkManager::OfflineMode() {
  if (spawnPoints.empty() || !spawnPoints[0]) {
    engine::Log::error("NetworkManager: the hole has no spawn point 0");
    return;
  }
  const engine::Transform& spawn = spawnPoints[0]->transform();
  // A hole cannot be played without its ball: a missing, unreadable or ball-less template is
  // a content error that stops the load, not a hole that runs with nothing to hit.
  // The saved ball name comes from outside (an old or hand-edited save, a ball since removed):
  // one the course has no ball for is played as the first ball, and the log says so.
  engine::Runtime& runtime = scene().runtime();
  std::string templatePath = "Offline/" + SavedData::selectedPlayer();
  // The second test leaves the path alone when the first ball itself has no template; the check
  // further down then throws with that path in its message.
  if (!runtime.resources().hasTemplate(templatePath) && SavedData::selectedPlayer() != keys::FIRST_BALL) {
    engine::Log::error("SelectedPlayer \"" + SavedData::selectedPlayer() + "\" is no ball of this game: playing with " +
                       std::string(keys::FIRST_BALL));
    templatePath = "Offline/" + std::string(keys::FIRST_BALL);
  }
  const std::string& file = engine::SceneFile::sourceFile(gameObject());
  // Only for the error texts: an object with no source file is reported by scene index, such as
  // "scene 3".
  const std::string sceneFile =
      file.empty() ? "scene " + std::to_string(runtime.currentSceneIndex()) : file;
  if (!runtime.resources().hasTemplate(templatePath))
    throw engine::ContentError(sceneFile + ": the ball template \"" + templatePath + "\" is missing");
  engine::GameObject* copy = runtime.instantiate(templatePath, spawn.position(), spawn.rotation());
  BallScript* ball = copy ? copy->getComponent<BallScript>() : nullptr;
  if (!ball)
    throw engine::ContentError(sceneFile + ": the ball template \"" + templatePath +
                               "\" has no BallScript");
  ball->setEnabled(true);
  // Stored before the event is raised, so a listener that asks placedBall() already gets this
  // ball.
  m_ball = engine::Ref<BallScript>(ball);
  findBall(*ball);
}

// Binds the receiver of the countdown call when the game is in a room. The lambda holds a Ref and
// tests it on each call instead of keeping a bare `this`. Outside a room nothing is bound and
// m_rpcBound stays as it was, so onDisable() has nothing to undo.
void NetworkManager::onEnable() {
  net::Client* client = roomClient();
  if (!client) return;
  const engine::Ref<NetworkManager> self(this);
  client->onCall<net::protocol::calls::MatchCountdown>([self](double startTime, bool count) {
    if (NetworkManager* manager = self.get()) manager->StartCountdown(startTime, count);
  });
  m_rpcBound = true;
}

void NetworkManager::onDisable() {
  // The hole is over for this client (the next hole, the menu): its results as they stand.
  if (const PlayerScores* board = PlayerScores::ins(); board && m_online) {
    const int hole = holeNumber(scene().runtime().currentSceneIndex());
    engine::Log::info("Hole " + std::to_string(hole) + " results: " + board->holeSummary(hole));
  }
  if (!m_rpcBound) return;
  m_rpcBound = false;
  // Asks RoomService directly, not roomClient(), which gives null once the room has been left; the
  // view has to be unbound in that case too.
  if (RoomService* rooms = RoomService::current()) rooms->client().unbindView(MATCH_VIEW_ID);
}

// Makes the networked copy of this player's ball at the spawn slot the room gives. It returns
// without a ball when there is no local player, the slot is unusable or the copy lacks its
// components.
void NetworkManager::OnlineMode() {
  net::Client* client = roomClient();
  const net::Player* local = client ? client->localPlayer() : nullptr;
  if (!local) return;
  const int spawn = spawnSlotOfLocalPlayer(*client, spawnPoints.size());
  // The ball recorded in the player's room properties comes first; the saved selection is only the
  // default when the property is absent.
  const std::string ballName = net::get<std::string>(local->properties, "ball", SavedData::selectedPlayer());
  // The negative test must come before the cast: -1 turned into a size_t would be a huge index.
  if (spawn < 0 || static_cast<std::size_t>(spawn) >= spawnPoints.size() || !spawnPoints[static_cast<std::size_t>(spawn)]) {
    engine::Log::error("NetworkManager: the hole has no spawn point " + std::to_string(spawn));
    return;
  }
  const engine::Transform& at = spawnPoints[static_cast<std::size_t>(spawn)]->transform();
  const std::uint32_t view =
      client->instantiate(ONLINE_TEMPLATE_FOLDER + ballName, at.position(), at.rotation(), 0);
  // forView() searches by the view id that NetworkPlayer::bind() stores, so the copy must already
  // be bound when instantiate() returns.
  NetworkPlayer* player = NetworkPlayer::forView(view);
  BallScript* ball = player ? player->getComponent<BallScript>() : nullptr;
  if (!ball) return;  // logged where the copy was made
  player->gameObject().setName(net::get<std::string>(local->properties, "avatar", std::string("avatars_0")));
  ball->setEnabled(true);
  m_ball = engine::Ref<BallScript>(ball);
  findBall(*ball);
}

void NetworkManager::AutoStart() {
  if (InitState* intro = initState.get()) intro->onStart();
}

// Collects the balls of the hole until two are known. Each try starts from an empty list, so a
// ball found a second earlier is not entered twice.
void NetworkManager::FindPlayers() {
  if (networkPlayers.size() > 1) return;
  networkPlayers.clear();
  for (engine::GameObject* object : scene().findObjectsWithTag("Player"))
    if (NetworkPlayer* player = object->getComponent<NetworkPlayer>())
      networkPlayers.emplace_back(*player);
}

// Orders the balls by play time and numbers them from 1. Play times of 12.4 and 9.1 give the
// second ball position 1 and the first position 2; equal times keep their order, as the sort is
// stable.
void NetworkManager::SortCars() {
  // Dead references go first, because the comparison below dereferences both sides.
  std::erase_if(networkPlayers, [](const engine::Ref<NetworkPlayer>& p) { return !p; });
  std::stable_sort(networkPlayers.begin(), networkPlayers.end(),
                   [](const engine::Ref<NetworkPlayer>& a, const engine::Ref<NetworkPlayer>& b) {
                     return a->CompareTo(*b) < 0;
                   });
  int position = 1;
  for (const auto& player : networkPlayers) player->currentPosition = position++;
}

// Gives each ball the row of its position, so SortCars() has to run first. Position 1 takes row 0;
// a position of 0 would wrap to a huge index and be skipped by the range test.
void NetworkManager::UpdatePlayerPanel(const std::vector<engine::Ref<LevelUp>>& guis) {
  for (const auto& player : networkPlayers) {
    const auto row = static_cast<std::size_t>(player->currentPosition - 1);
    if (row >= guis.size() || !guis[row]) continue;
    guis[row]->gameObject().setActive(true);
    guis[row]->networkPlayer = player;
  }
}

// Called by LoadNextLevel() and then by update() each frame until it gets past the wait. With no
// score board there is nothing to wait for and "DRAW" is announced.
void NetworkManager::showWinner() {
  if (m_winnerShown) return;
  const PlayerScores* board = PlayerScores::ins();
  // The winner waits (a few seconds at most) for the room to agree both last results: one still
  // on its way could turn the result round.
  if (board && !board->holeAgreed(PlayerScores::HOLES) && m_winnerWaited < WINNER_WAIT_SECONDS) return;
  // Latched before anything is announced or saved, so the frames that follow cannot count the
  // match twice.
  m_winnerShown = true;
  if (ReturnToHomeOnDisconnect* home = scene().findObjectOfType<ReturnToHomeOnDisconnect>(true))
    home->AnounceWinner(board ? board->GetWinner() : std::string("DRAW"));
  net::Client* client = roomClient();
  // The panel has been announced by now; without a board or a room the saved counters stay
  // untouched.
  if (!board || !client) return;
  const PlayerScores::Outcome outcome = board->outcomeFor(client->localPlayerId());
  SavedData::countResult(outcome == PlayerScores::Outcome::Win   ? keys::TOTAL_WINS
                         : outcome == PlayerScores::Outcome::Tie ? keys::TOTAL_TIES
                                                                 : keys::TOTAL_LOSES);
  SavedData::countResult(keys::TOTAL_GAMES);
}

void NetworkManager::update() {
  if (!m_online) return;
  if (m_winnerDue && !m_winnerShown) {
    // Unscaled time, so a changed time scale cannot stretch the wait. LoadNextLevel()'s own call
    // sees 0 seconds waited, and these frames add up to WINNER_WAIT_SECONDS.
    m_winnerWaited += scene().time().unscaledDeltaTime();
    showWinner();
  }
  // Sorted anew each frame because play times keep changing, and before the panel, which reads the
  // positions.
  if (!networkPlayers.empty()) {
    SortCars();
    UpdatePlayerPanel(endRaceGUIs);
  }
  if (!startCounter) return;
  timer -= scene().time().deltaTime();
  GameScript* controller = gameScript.get();
  engine::GameObject* label = controller ? controller->CountDown.get() : nullptr;
  if (label) label->setActive(true);
  if (timer > 0.0f) {
    // The cast drops the fraction: 9.7 shows "9" and the last second shows "0".
    widgets::setText(label, std::to_string(static_cast<int>(timer)));
  } else if (!m_timedOut) {
    // startCounter stays true and the timer goes on below zero, so without this latch the time-out
    // would run again every frame.
    m_timedOut = true;
    runTimeOut();
  }
}

// Ends the hole for this client: starts the next-level countdown, then reports the time-out and
// moves on to the score state, in which NetworkPlayer::onGUI() draws no tags.
void NetworkManager::runTimeOut() {
  startRoutine(StartCounterForNectLevel());
  BaseGameManager::timeout();
  if (GameScript* controller = gameScript.get()) widgets::setText(controller->CountDown.get(), "Times Up");
  BaseGameManager::gameover(false);
  GameManager::enterState(stateName(State::SHOWSCORE));
}

// Reached from NetworkPlayer::CorrectedTimeAndPosition() when a finish report arrives. Only the
// client that owns the match view passes the test, so one report does not start the count from
// several clients.
void NetworkManager::CountDown() {
  net::Client* client = roomClient();
  if (!client || !client->isMine(MATCH_VIEW_ID)) return;
  client->call<net::protocol::calls::MatchCountdown>(client->time() + 10.0, true);
}

void NetworkManager::StartCountdown(double /*startTimestamp*/, bool /*startCounter1*/) {
  engine::Log::info("Countdown");
  if (GameScript* controller = gameScript.get())
    if (engine::GameObject* label = controller->CountDown.get()) label->setActive(true);
  // A second finish report lands here again without effect: the flag is already set and the timer
  // is not reloaded.
  startCounter = true;
}

// The wording changes at 2 and 4 seconds: 9 gives the "Loading Next Level in" text, 4 and 2 give
// "GET READY", 1 and 0 give "LET'S GO", each followed by the whole seconds.
std::string NetworkManager::nextLevelText(float v) {
  const char* label = v < 2.0f ? "LET'S GO                " : v <= 4.0f ? "GET READY                " : "Loading Next Level in    ";
  return label + std::to_string(static_cast<int>(v));
}

// Coroutine that shows the countdown and then asks the game script for the next level. A second
// start ends at once on timerstarted.
engine::Routine NetworkManager::StartCounterForNectLevel() {
  if (timerstarted) co_return;
  loadNextTimer = 10.0f;
  timerstarted = true;
  while (loadNextTimer > 0.0f) {
    // Lowered before it is shown, so the texts run from 9 to 0, one second each, ten seconds
    // together.
    loadNextTimer -= 1.0f;
    UpdateInfoText(nextLevelText(loadNextTimer));
    co_await engine::waitForSeconds(1.0f);
  }
  // LoadNewLevel() sets the same flag; if it was called during the countdown, the level is not
  // requested again.
  if (!IsLoading) {
    IsLoading = true;
    if (GameScript* controller = gameScript.get()) controller->NextLevel();
  }
}

void NetworkManager::LoadNextLevel() {
  if (m_online) {
    engine::Runtime& runtime = scene().runtime();
    const int current = runtime.currentSceneIndex();
    if (current >= lastHoleScene(runtime)) {
      // showWinner() may return without a result while the last scores are being agreed; this flag
      // has update() try again.
      m_winnerDue = true;
      showWinner();
      return;
    }
    // The master client takes the other player along; the other waits to be taken.
    net::Client* client = roomClient();
    if (client && client->isMasterClient())
      if (RoomService* rooms = RoomService::current()) rooms->loadSceneForRoom(current + 1);
    return;
  }
  // One request per hole: a second press before the next scene is in place must not raise
  // the selected hole a second time.
  if (m_nextHoleRequested) return;
  m_nextHoleRequested = true;
  engine::Runtime& runtime = scene().runtime();
  const int current = runtime.currentSceneIndex();
  if (current >= lastHoleScene(runtime)) {
    if (GameScript* controller = gameScript.get())
      controller->returnToMain();
    else
      runtime.loadScene(SCENE_CONSENT);
    return;
  }
  runtime.loadScene(current + 1);
  SavedData::setSelectedLevel(SavedData::selectedLevel(0) + 1);
}

// Goes to the next level without waiting for the countdown, and through IsLoading keeps the
// countdown's end from asking again.
void NetworkManager::LoadNewLevel() {
  if (IsLoading) return;
  IsLoading = true;
  if (GameScript* controller = gameScript.get()) controller->NextLevel();
}

// Writes to the game script's current label, which online may be the one start() put in place;
// without a game script the text is dropped.
void NetworkManager::UpdateInfoText(const std::string& text) {
  if (GameScript* controller = gameScript.get()) widgets::setText(controller->NextLevelText.get(), text);
}

void NetworkManager::disconnectIfConnected() {
  // An attempt still in progress is ended too, not just a finished connection.
  if (RoomService* rooms = RoomService::current())
    if (rooms->client().isConnected() || rooms->client().isConnecting()) rooms->client().disconnect();
}

PUTT_COMPONENT(NetworkManager) {
  type.field("gameScript", &NetworkManager::gameScript)
      .field("spawnPoints", &NetworkManager::spawnPoints)
      .field("initState", &NetworkManager::initState)
      .field("TimeToWaitForPlayer", &NetworkManager::TimeToWaitForPlayer)
      .field("endRaceGUIs", &NetworkManager::endRaceGUIs)
      .field("onlineNextLevelText", &NetworkManager::onlineNextLevelText);
  // start() schedules AutoStart and FindPlayers by these strings, so renaming one means changing
  // both places.
  type.method("AutoStart", &NetworkManager::AutoStart)
      .method("FindPlayers", &NetworkManager::FindPlayers)
      .method("LoadNewLevel", &NetworkManager::LoadNewLevel)
      .method("LoadNextLevel", &NetworkManager::LoadNextLevel);
}

}  // namespace game

// The match flow manager of a hole scene: puts the player's ball on the course, announces it
// through the find-ball event, and moves the game on to the next hole.
//
// Single player: the selected ball is copied from its local template ("Offline/<name>") onto
// spawn point 0; the next-hole request loads the next scene and raises the selected hole by
// one, and after the last hole goes back to the menu.
//
// Online (the saved mode is not "SinglePlayer" and the game is in a room): a networked copy
// of the selected ball ("Online/<name>") on the spawn point of the player's "spawn" slot; the
// hole starts by itself 2 s after the scene; the balls are kept ordered by play time for the
// end-of-hole rows. The first finish report has the master client start the waiting count on
// every client ("StartCountdown"); when it runs out a player still putting gives up, and a
// 10 s next-hole countdown ends with the master client loading the next hole for both, or,
// after the last hole, with the winner on every client. With the mode online but no room
// (a hole started directly), the hole is played as in single player.
#pragma once

#include <string>
#include <vector>

#include "engine/core/routine.h"

#include "engine/core/component.h"
#include "game/ball/ball_links.h"
#include "game/core/network_manager_hub.h"

namespace game {

class GameScript;
class InitState;
class LevelUp;
class NetworkPlayer;

class NetworkManager : public engine::Component, public NetworkManagerHub, public NextHole {
 public:
  engine::Ref<GameScript> gameScript;
  std::vector<engine::Ref<engine::GameObject>> spawnPoints;
  engine::Ref<InitState> initState;
  bool IsLoading = false;

  // ---- online ----
  float TimeToWaitForPlayer = 10.0f;
  static constexpr float WINNER_WAIT_SECONDS = 5.0f;
  std::vector<engine::Ref<LevelUp>> endRaceGUIs;
  std::vector<engine::Ref<NetworkPlayer>> networkPlayers;
  float timer = 0.0f;
  float loadNextTimer = 0.0f;
  bool timerstarted = false;
  bool startCounter = false;
  // The label the online countdown texts go to in place of the single-player NEXT button's.
  engine::Ref<engine::GameObject> onlineNextLevelText;

  void findBall(BallScript& script) { onFindBall.raise(script); }
  void LoadNextLevel() override;
  void LoadNewLevel();
  void UpdateInfoText(const std::string& text);

  // Leaves the multiplayer service when connected (single player never connects).
  static void disconnectIfConnected();

  // The ball this manager placed, when it placed one.
  BallScript* placedBall() const { return m_ball.get(); }

  // Online: on the master client, starts the waiting count on every client.
  void CountDown();
  // Receiver of "StartCountdown": this client's waiting count runs.
  void StartCountdown(double startTimestamp, bool startCounter1);
  bool isOnline() const { return m_online; }
  // Called by name: the hole's automatic start, and the search for the balls of the hole.
  void AutoStart();
  void FindPlayers();

  // The text of the next-hole countdown `v` seconds before the next hole.
  static std::string nextLevelText(float v);

  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void OfflineMode();
  void OnlineMode();
  void SortCars();
  void UpdatePlayerPanel(const std::vector<engine::Ref<LevelUp>>& guis);
  void runTimeOut();
  engine::Routine StartCounterForNectLevel();
  // After the last hole: the winner panel from the board, and the match in the saved result
  // counters, once both last results are agreed (or after WINNER_WAIT_SECONDS); then frozen.
  void showWinner();

  bool m_online = false;
  bool m_timedOut = false;
  bool m_rpcBound = false;
  engine::Ref<BallScript> m_ball;
  bool m_nextHoleRequested = false;
  bool m_winnerDue = false;
  bool m_winnerShown = false;
  float m_winnerWaited = 0.0f;
};

}  // namespace game

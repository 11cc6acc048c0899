// The match flow manager of a hole scene: puts the player's ball on the course, announces it
// through the find-ball event, and moves the game on to the next hole.
//
// Single player: the selected ball is copied from its local template ("Offline/<name>") onto
// spawn point 0; the next-hole request loads the next scene and raises the selected hole by
// one, and after the last hole goes back to the menu. The online half (networked balls, the
// automatic start, the waiting count and the countdown for all) comes with online play; until
// then an online mode only logs that it is not available.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/online/network_manager_hub.h"

namespace game {

class GameScript;
class InitState;

class NetworkManager : public engine::Component, public NetworkManagerHub {
 public:
  engine::Ref<GameScript> gameScript;
  std::vector<engine::Ref<engine::GameObject>> spawnPoints;
  engine::Ref<InitState> initState;
  bool IsLoading = false;

  void findBall(BallScript& script) { onFindBall.raise(script); }
  void LoadNextLevel();
  void LoadNewLevel();
  void UpdateInfoText(const std::string& text);

  // Leaves the multiplayer service when connected (single player never connects).
  static void disconnectIfConnected();

  // The ball this manager placed, when it placed one.
  BallScript* placedBall() const { return m_ball.get(); }

  void start() override;

 private:
  void OfflineMode();

  engine::Ref<BallScript> m_ball;
  bool m_nextHoleRequested = false;
};

}  // namespace game

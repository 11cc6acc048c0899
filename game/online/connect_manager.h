// The connection manager: carries an online match from scene to scene. One lives on across
// scene loads (switched on by a scene's NetworkCreate, or by the scene itself). It announces
// every hole's start to all players ("startHoleRPC", buffered, so a late joiner gets it too),
// runs the shot clock on the master client and shows it on every client ("setTimeRPC"),
// counts the players who finished the hole ("increaseFinishCountRPC", then
// "allPlayersFinishedRPC" from the master client), loads scenes (locally in offline mode, for
// all players in a room), and takes the player back through scene 0 when the connection drops
// or the other player leaves during play. Its two starts: single player (offline mode, a local
// room, scene `m_levelToLoad`) and multiplayer (connect with `gameVersion`, join a random
// room, and once it is full have the master client load scene `m_levelToLoad` for all).
//
// The shipped scenes meet and play through the main menu's lobby and the hole's match flow
// manager instead; this component is for scenes that want a match carried by one object.
// Scene loads for the room go through RoomService::loadSceneForRoom, as the match flow
// manager's do. In a scene that holds a ReturnToHomeOnDisconnect, the way home after a leave
// or a lost server is left to it (its message, then the menu 5 s later).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "net/client/client.h"

namespace engine {
class LegacyText;
}

namespace game {

class ConnectManager : public engine::Component, public net::ClientListener {
 public:
  std::uint32_t m_netView = 0;  // the scene view its remote calls go through; set on creation
  std::string gameVersion = "2.5f";
  inline static int m_levelToLoad = 1;
  int m_playerFinishedCount = 0;
  bool m_startMultiPlayer = false;
  bool useShotClock = true;
  int m_shotClock = 0;
  int shotClock = 60;
  engine::Ref<engine::LegacyText> m_shoClockGUIText;

  // The starts, for controls.
  void handleSinglePlayer();
  void handleMultiplayer();
  // Closes the current room, if any, and loads scene m_levelToLoad.
  void startGame();
  // Loads scene `index` one frame later, unless it is the current scene.
  void loadLevel(int index);
  // Stops the shot clock (every routine of this component) and clears its text.
  void stopClock();
  // Sends "handleMultiplayerStartRPC" to all.
  void handleMultiplayerStart();

  // Handler of the finish-hole event: this client's player is done with the hole.
  void onFinishHole();

  // The receivers of the remote calls.
  void startHoleRPC();
  void setTimeRPC(int timeLeft);
  void increaseFinishCountRPC();
  void allPlayersFinishedRPC();
  void handleMultiplayerStartRPC();

  // The connection manager that lives on now, if any.
  static ConnectManager* live();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void onDestroy() override;
  void onSceneLoaded(int sceneIndex) override;

  void onConnected() override;
  void onJoinedLobby() override;
  void onDisconnected(net::DisconnectCause cause) override;
  void onPlayerLeft(const net::Player& player) override;

 private:
  void connect();
  engine::Routine MoveToGameScene(int index);
  engine::Routine ShotClockIE();
  void bindCalls();
  void leavePlay();

  bool m_listening = false;
  bool m_gaveWay = false;  // a second manager switched on while one lives on
};

// Switches a scene's connection manager on when the scene starts, then leaves the scene.
class NetworkCreate : public engine::Component {
 public:
  engine::Ref<engine::GameObject> connectManager;

  void awake() override;
};

}  // namespace game

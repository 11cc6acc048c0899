// One online match's life on this client, from "Play online" to the first hole and through
// play: the join (connect with game version "v1.0", the lobby, a random room for two named
// after the nickname with "-2" on every clash, a hidden room named by a code, or the room of
// a friend's code), each player's "spawn", "ball" and "avatar" properties, the shared start
// countdown ("StartCountdown": 10 s on network time, restarted when the players change) and
// the start requests after it ("MultiPlayerStart", on which the master client closes the room
// and loads the first hole for both), the scene loads the room asks for, the networked ball
// copies it makes and removes, and, during play, the other player's leave, a lost server and a
// link being won back.
//
// It is the game's one listener of the room client for all of this, owned by the room service
// and kept for the whole run: network events arrive here and nowhere else, and the scene in
// front shows them through its MatchView (the main menu's lobby, a hole's way home). The steps
// from connecting to a room are the client library's (net/client/room_finder.h): the match
// only says which room it wants and hears where the search stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/client/client.h"
#include "net/client/room_finder.h"

namespace game {

class MatchView;
class RoomService;

class OnlineMatch final : public net::ClientListener {
 public:
  static constexpr const char* GAME_VERSION = "v1.0";
  static constexpr double COUNTDOWN_SECONDS = 10.0;
  static constexpr double START_REQUEST_INTERVAL = 0.05;  // seconds between start requests

  enum class Phase {
    Idle,        // not in a match: before a join, after "LobbyBack", a failed join or a lost server
    Connecting,  // connecting and finding a room
    Waiting,     // in the room, waiting for a second player (or for the players to settle)
    Counting,    // the start countdown runs
    Playing,     // the room has loaded a hole
  };

  // How to join: a random room, a hidden room of our own named by a code, or a friend's room.
  struct JoinPlan {
    enum class Kind { Random, Private, Code };
    Kind kind = Kind::Random;
    std::string code;            // Private: the room's name; Code: the room to join
    std::function<std::string()> freshCode;  // Private: another code when that one is taken
    std::string nickname;
    std::string ball;            // this player's "ball" and "avatar"
    std::string avatar;
  };

  OnlineMatch(RoomService& rooms, net::Client& client);
  ~OnlineMatch() override;
  OnlineMatch(const OnlineMatch&) = delete;
  OnlineMatch& operator=(const OnlineMatch&) = delete;

  // Starts the join; what happens is told to the view.
  void join(JoinPlan plan);
  // Leaves the room server (and so the match), if connected.
  void leave();
  // Once a frame after the client's service: the lobby's countdown and start requests.
  void update();

  // The scene in front that shows the match; not owned. A view removes itself before it goes.
  void setView(MatchView* view);
  void removeView(const MatchView* view);

  Phase phase() const { return m_phase; }
  bool inRoom() const { return m_phase == Phase::Waiting || m_phase == Phase::Counting; }
  bool counting() const { return m_phase == Phase::Counting; }
  bool connecting() const { return m_phase == Phase::Connecting; }
  double startTimestamp() const { return m_startTimestamp; }
  const std::string& status() const { return m_status; }
  const std::string& privateCode() const { return m_plan.code; }

  // The steps of the lobby, by their names in the game's design.
  // A player's "spawn" (its starting slot), "ball" and "avatar", in one change.
  void SetCustomProperties(std::uint32_t player, const std::string& ball, int position, const std::string& avatar);
  // Receiver of "StartCountdown": the match starts at `timestamp` (network time); the last
  // one received wins.
  void StartCountdown(double timestamp);
  // Sends "MultiPlayerStart" to all (a countdown has run out).
  void MultiPlayer();
  // Receiver of "MultiPlayerStart": the master client, while in a room, closes it and loads
  // the first hole for both, once.
  void MultiPlayerStart();

  // ---- room client events ----
  void onConnected() override;
  void onConnectFailed(net::DisconnectCause cause) override;
  void onDisconnected(net::DisconnectCause cause) override;
  void onJoinedLobby() override;
  void onJoinRoomFailed(std::int16_t code, const std::string& message) override;
  void onCreateRoomFailed(std::int16_t code, const std::string& message) override;
  void onJoinedRoom() override;
  void onPlayerLeft(const net::Player& player) override;
  void onPlayerPropertiesChanged(const net::Player& player, const net::Properties& changed) override;
  void onLoadScene(int sceneIndex) override;
  void onInstantiated(const net::View& view) override;
  void onViewDestroyed(const net::View& view) override;
  void onReconnecting() override;
  void onReconnected() override;

 private:
  void enter(Phase phase, const std::string& status);
  void changed();
  bool inLobby() const { return m_phase != Phase::Idle && m_phase != Phase::Playing; }

  RoomService& m_rooms;
  net::Client& m_client;
  net::RoomFinder m_finder;  // the steps from connecting to a room
  MatchView* m_view = nullptr;
  JoinPlan m_plan;
  std::string m_address;
  Phase m_phase = Phase::Idle;
  std::string m_status;
  double m_startTimestamp = 0.0;
  double m_lastStartRequest = -1.0;
  bool m_startSent = false;  // this client, as master, has loaded the first hole for both
};

}  // namespace game

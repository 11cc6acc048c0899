// Finds this player a room, the whole way from a client that may not be connected yet:
// connect (with the game version), join the lobby, then join a random room (creating one when
// none is open), create a named room, or join a named room, as the request says. A room name
// that is taken is replaced and tried again: a random player's room takes the nickname with
// "-2" appended (the nickname too, again on every clash, until the lobby is joined again), a
// named room takes the request's next name. The nickname is set again at the connection and
// at the lobby. Once in the room it publishes the request's player properties, with the
// player's place in the room's list (0 for the room's first player) under `placeKey`.
//
// It is a listener of the client, so the game hears the same events as ever (connected, lobby
// joined, a failed random join, the room joined) without having to answer them: the steps
// between them happen here. The search ends when a room is joined, when a join of a named room
// or a connection fails (the game hears that failure), or on stop().
#pragma once

#include <functional>
#include <string>

#include "net/client/client.h"

namespace net {

struct RoomRequest {
  enum class Way {
    RandomOrCreate,  // an open room of the game version, or a new one named after the nickname
    Create,          // a new room named `name`
    Join,            // the room named `name`
  };
  Way way = Way::RandomOrCreate;
  std::string nickname;
  std::string name;
  RoomOptions options;  // of a room it creates
  std::function<std::string()> nextName;  // Create: another name when `name` is taken
  Properties properties;  // this player's, published in one change once in the room
  std::string placeKey;   // when not empty: the player's place in the room, as a 32-bit int
};

class RoomFinder final : public ClientListener {
 public:
  explicit RoomFinder(Client& client);
  ~RoomFinder() override;
  RoomFinder(const RoomFinder&) = delete;
  RoomFinder& operator=(const RoomFinder&) = delete;

  // Starts the search: connects to `address` when the client is neither connected nor
  // connecting (false, and no search, when that address is no server address). A new request
  // replaces a running one.
  bool find(const std::string& address, const std::string& gameVersion, RoomRequest request);
  void stop() { m_finding = false; }
  bool finding() const { return m_finding; }
  // The name of the room being made or joined (a named room's, after any renaming).
  const std::string& roomName() const { return m_request.name; }

  void onConnected() override;
  void onConnectFailed(DisconnectCause cause) override;
  void onDisconnected(DisconnectCause cause) override;
  void onJoinedLobby() override;
  void onJoinRandomFailed(std::int16_t code, const std::string& message) override;
  void onJoinRoomFailed(std::int16_t code, const std::string& message) override;
  void onCreateRoomFailed(std::int16_t code, const std::string& message) override;
  void onJoinedRoom() override;

 private:
  void createNamedAfterNickname();

  Client& m_client;
  RoomRequest m_request;
  bool m_finding = false;
};

}  // namespace net

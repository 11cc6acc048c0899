// The room service the game plays online through: the multiplayer client, kept for the whole
// run and served once a frame, and the server it talks to. That is the server given with
// `--server HOST:PORT`, or, without one, a server embedded in this game on loopback, started
// the first time online play asks for an address. When another copy of the game on this
// machine already holds the embedded port, this copy connects to that one's server instead, so
// two copies on one machine can play each other with no set-up.
//
// It holds the online match (online_match.h), the game's one listener of the client: the join,
// the lobby, the scene loads the room asks for and the networked ball copies arrive there.
// Loads are reported back to the client once the scene is in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/runtime.h"

namespace net {
class Client;
class Server;
}  // namespace net

namespace game {

class OnlineMatch;

class RoomService final : public engine::System {
 public:
  static constexpr std::uint16_t EMBEDDED_PORT = 5055;

  // `configuredServer`: "HOST:PORT" from the command line, or empty for the embedded server.
  explicit RoomService(std::string configuredServer, std::uint16_t embeddedPort = EMBEDDED_PORT);
  ~RoomService() override;

  // The address to connect to, starting the embedded server when none was given and no other
  // copy of the game runs one. Empty, with the reason in the log, when neither is possible.
  std::string serverAddress();
  net::Client& client() { return *m_client; }
  OnlineMatch& match() { return *m_match; }
  bool runsEmbeddedServer() const;
  // Loads scene `index` for the room: the master client of a room (not offline) has every
  // player load it (the message queue waits until the scene is in place); otherwise this
  // client loads it alone.
  void loadSceneForRoom(int index);

  void beginFrame(engine::Runtime& runtime) override;
  void afterSceneLoad(engine::Runtime& runtime, int sceneIndex) override;

  // The current runtime's room service; null when there is none.
  static RoomService* current();

 private:
  std::string m_configured;
  std::uint16_t m_embeddedPort;
#ifndef __EMSCRIPTEN__
  std::unique_ptr<net::Server> m_server;  // the embedded server (none in the browser)
#endif
  std::unique_ptr<net::Client> m_client;
  std::unique_ptr<OnlineMatch> m_match;  // after the client: it goes first
};

}  // namespace game

// The room service; see room_service.h.
#include "game/online/room_service.h"

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "game/core/hubs.h"
#include "game/online/network_manager.h"
#include "game/online/online_match.h"
#include "net/client/client.h"
#ifndef __EMSCRIPTEN__
#include "net/server/server.h"
#endif

namespace game {

RoomService::RoomService(std::string configuredServer, std::uint16_t embeddedPort)
    : m_configured(std::move(configuredServer)),
      m_embeddedPort(embeddedPort),
      m_client(std::make_unique<net::Client>()),
      m_match(std::make_unique<OnlineMatch>(*this, *m_client)) {
  // Leaving a hole for the menu closes the connection of whichever room service is current.
  // One listener for the process, however many services come and go.
  MatchManager::onLeaveMatch.unsubscribe(&NetworkManager::disconnectIfConnected);
  MatchManager::onLeaveMatch.subscribe(&NetworkManager::disconnectIfConnected);
}

#ifdef __EMSCRIPTEN__
// A page cannot listen for other players: in the browser the server is always a configured one.
RoomService::~RoomService() { m_match.reset(); }

std::string RoomService::serverAddress() {
  if (m_configured.empty()) engine::Log::error("No room server is set for online play (the page's ?server=HOST:PORT)");
  return m_configured;
}

bool RoomService::runsEmbeddedServer() const { return false; }
#else
RoomService::~RoomService() {
  m_match.reset();
  m_client.reset();  // leaves the room before the server it may be talking to stops
  if (m_server) m_server->stop();
}

std::string RoomService::serverAddress() {
  if (!m_configured.empty()) return m_configured;
  const std::string address = "127.0.0.1:" + std::to_string(m_embeddedPort);
  if (m_server && m_server->running()) return address;
  net::ServerConfig config;
  config.host = "127.0.0.1";
  config.port = m_embeddedPort;
  config.logEvents = false;  // the game's log stays the game's own
  auto server = std::make_unique<net::Server>(config);
  std::string error;
  if (server->start(error)) {
    m_server = std::move(server);
    return address;
  }
  if (server->inUse()) return address;  // another copy of the game runs the server
  engine::Log::error("Cannot start the room server on " + address + ": " + error);
  return {};
}

bool RoomService::runsEmbeddedServer() const { return m_server && m_server->running(); }
#endif

void RoomService::loadSceneForRoom(int index) {
  net::Client& client = *m_client;
  if (client.inRoom() && !client.isOfflineMode() && client.isMasterClient()) {
    client.setAutomaticallySyncScene(true);
    client.loadSceneForAll(index);
    return;
  }
  if (engine::Runtime* runtime = engine::Runtime::current()) runtime->loadScene(index);
}

void RoomService::beginFrame(engine::Runtime& /*runtime*/) {
  m_client->service();
  m_match->update();
}

void RoomService::afterSceneLoad(engine::Runtime& /*runtime*/, int sceneIndex) { m_client->sceneLoaded(sceneIndex); }

RoomService* RoomService::current() {
  engine::Runtime* runtime = engine::Runtime::current();
  return runtime ? runtime->system<RoomService>() : nullptr;
}

}  // namespace game

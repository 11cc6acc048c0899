// The room service; see room_service.h.
#include "game/online/room_service.h"

#include "engine/log/log.h"
#include "net/client/client.h"
#include "net/server/server.h"

namespace game {

RoomService::RoomService(std::string configuredServer, std::uint16_t embeddedPort)
    : m_configured(std::move(configuredServer)),
      m_embeddedPort(embeddedPort),
      m_client(std::make_unique<net::Client>()) {}

RoomService::~RoomService() {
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

void RoomService::beginFrame(engine::Runtime& /*runtime*/) { m_client->service(); }

RoomService* RoomService::current() {
  engine::Runtime* runtime = engine::Runtime::current();
  return runtime ? runtime->system<RoomService>() : nullptr;
}

}  // namespace game

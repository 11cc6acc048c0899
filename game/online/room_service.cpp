// The room service; see room_service.h.
#include "game/online/room_service.h"

#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "game/core/hubs.h"
#include "game/online/network_manager.h"
#include "game/online/network_player.h"
#include "game/online/online_checks.h"
#include "net/client/client.h"
#ifndef __EMSCRIPTEN__
#include "net/server/server.h"
#endif

namespace game {

class RoomService::SceneLink final : public net::ClientListener {
 public:
  void onLoadScene(int sceneIndex) override {
    engine::Runtime* runtime = engine::Runtime::current();
    if (!runtime) return;
    // A scene that does not exist is no load: the client's messages go on at once.
    if (!isSceneOfTheBuild(*runtime, sceneIndex)) {
      if (RoomService* rooms = RoomService::current()) rooms->client().sceneLoaded(runtime->currentSceneIndex());
      return;
    }
    runtime->loadScene(sceneIndex);
  }

  void onInstantiated(const net::View& view) override {
    engine::Runtime* runtime = engine::Runtime::current();
    if (!runtime) return;
    engine::GameObject* copy = runtime->instantiate(view.templateName, view.position, view.rotation);
    if (!copy) return;  // logged by the runtime: every ball name needs its networked template
    NetworkPlayer* player = copy->getComponent<NetworkPlayer>();
    if (!player) {
      engine::Log::error("Networked template \"" + view.templateName + "\" has no NetworkPlayer");
      runtime->scene().destroy(*copy);
      return;
    }
    player->bind(view.id, view.ownerId);
  }

  void onViewDestroyed(const net::View& view) override {
    if (NetworkPlayer* player = NetworkPlayer::forView(view.id)) {
      player->m_netView = 0;  // the view is gone: nothing left to unbind or destroy
      player->scene().destroy(player->gameObject());
    }
  }
};

RoomService::RoomService(std::string configuredServer, std::uint16_t embeddedPort)
    : m_configured(std::move(configuredServer)),
      m_embeddedPort(embeddedPort),
      m_client(std::make_unique<net::Client>()),
      m_sceneLink(std::make_unique<SceneLink>()) {
  m_client->addListener(m_sceneLink.get());
  // Leaving a hole for the menu closes the connection of whichever room service is current.
  // One listener for the process, however many services come and go.
  MatchManager::onLeaveMatch.unsubscribe(&NetworkManager::disconnectIfConnected);
  MatchManager::onLeaveMatch.subscribe(&NetworkManager::disconnectIfConnected);
}

#ifdef __EMSCRIPTEN__
// A page cannot listen for other players: in the browser the server is always a configured one.
RoomService::~RoomService() {
  m_client->removeListener(m_sceneLink.get());
}

std::string RoomService::serverAddress() {
  if (m_configured.empty()) engine::Log::error("No room server is set for online play (the page's ?server=HOST:PORT)");
  return m_configured;
}

bool RoomService::runsEmbeddedServer() const { return false; }
#else
RoomService::~RoomService() {
  m_client->removeListener(m_sceneLink.get());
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

void RoomService::beginFrame(engine::Runtime& /*runtime*/) { m_client->service(); }

void RoomService::afterSceneLoad(engine::Runtime& /*runtime*/, int sceneIndex) { m_client->sceneLoaded(sceneIndex); }

RoomService* RoomService::current() {
  engine::Runtime* runtime = engine::Runtime::current();
  return runtime ? runtime->system<RoomService>() : nullptr;
}

}  // namespace game

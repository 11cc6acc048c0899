// The connection manager and the scene switch that turns it on; see connect_manager.h.
#include "game/online/connect_manager.h"

#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/core/hubs.h"
#include "game/online/online_ids.h"
#include "game/online/return_to_home.h"
#include "game/online/room_service.h"

namespace game {
namespace {

constexpr const char* MAIN_MENU_OBJECT = "TheMainMenu";
namespace calls = net::protocol::calls;

// Null while there is no RoomService, so callers test the result before using it.
net::Client* roomClient() {
  RoomService* rooms = RoomService::current();
  return rooms ? &rooms->client() : nullptr;
}

void centreMainMenu(engine::Scene& scene) {
  if (engine::GameObject* menu = scene.find(MAIN_MENU_OBJECT)) menu->transform().setLocalPosition(glm::vec3(0.0f));
}

std::string sceneName(const engine::Runtime& runtime) {
  const std::string path = runtime.scenePath(runtime.currentSceneIndex());
  return path.empty() ? std::to_string(runtime.currentSceneIndex()) : std::filesystem::path(path).stem().string();
}

// The one that lives on; a later one gives way to it.
engine::Ref<ConnectManager> g_live;

}  // namespace

ConnectManager* ConnectManager::live() { return g_live.get(); }

void ConnectManager::awake() {
  if (g_live && g_live.get() != this) {
    // One connection manager carries the match; a second scene's copy is not needed.
    m_gaveWay = true;
    // The flag is raised before the destroy because onEnable and onDisable test it to tell a copy
    // that gave way from the live manager.
    engine::Log::info("A connection manager already lives on: the one of this scene gives way");
    scene().destroy(gameObject());
    return;
  }
  g_live = engine::Ref<ConnectManager>(this);
  engine::Log::info("awake in scene " + sceneName(scene().runtime()));
  net::Client* service = roomClient();
  if (service) service->setMessageQueueRunning(true);
  centreMainMenu(scene());
  if (service) service->setMessageQueueRunning(true);
  // Set after the early return above, so a copy that gave way keeps 0; handleMultiplayerStart
  // sends nothing while the id is 0.
  m_netView = CONNECT_VIEW_ID;
  scene().keepAcrossLoads(gameObject());
  m_shoClockGUIText = engine::Ref<engine::LegacyText>(gameObject().getComponentInChildren<engine::LegacyText>(true));
}

void ConnectManager::onEnable() {
  // Without this test, a copy enabled after giving way would subscribe too, and one finished hole
  // would be announced twice and upset the count.
  if (m_gaveWay) return;
  GolfManager::onFinishHole.subscribe(*this, &ConnectManager::onFinishHole);
  if (net::Client* service = roomClient()) {
    // m_listening records that this registration took place, so that onDisable undoes only what
    // was done here. Without a RoomService at this moment the calls stay unbound until the
    // component is enabled again.
    service->addListener(this);
    m_listening = true;
    bindCalls();
  }
}

void ConnectManager::onDisable() {
  if (m_gaveWay) return;
  GolfManager::onFinishHole.unsubscribe(*this, &ConnectManager::onFinishHole);
  if (!m_listening) return;
  m_listening = false;
  if (net::Client* service = roomClient()) {
    service->unbindView(m_netView);
    service->removeListener(this);
  }
}

void ConnectManager::onDestroy() {
  // Only the holder clears the reference, so destroying a copy that gave way leaves the live
  // manager in place.
  if (g_live.get() == this) g_live = {};
}

// Needs a client: onEnable calls this only after finding one. Each handler captures a Ref and
// tests it, so a call that arrives when the Ref no longer resolves does nothing.
void ConnectManager::bindCalls() {
  net::Client* service = roomClient();
  const engine::Ref<ConnectManager> self(this);
  service->onCall<calls::StartHole>([self] {
    if (ConnectManager* manager = self.get()) manager->startHoleRPC();
  });
  service->onCall<calls::ShotClock>([self](std::int32_t seconds) {
    if (ConnectManager* manager = self.get()) manager->setTimeRPC(seconds);
  });
  service->onCall<calls::PlayerFinished>([self] {
    if (ConnectManager* manager = self.get()) manager->increaseFinishCountRPC();
  });
  service->onCall<calls::AllPlayersFinished>([self] {
    if (ConnectManager* manager = self.get()) manager->allPlayersFinishedRPC();
  });
  service->onCall<calls::MultiplayerStart>([self] {
    if (ConnectManager* manager = self.get()) manager->handleMultiplayerStartRPC();
  });
}

void ConnectManager::onSceneLoaded(int sceneIndex) {
  net::Client* service = roomClient();
  // Only the master client announces the start, so a room of two gets one StartHole per scene load
  // and not two.
  if (sceneIndex > 0 && service && service->inRoom() && service->isMasterClient())
    service->call<calls::StartHole>();
}

// [SECTION] The hole's start and the shot clock

void ConnectManager::startHoleRPC() {
  engine::Log::info("startHole");
  GolfManager::startHole();
  net::Client* service = roomClient();
  // The countdown runs on the master client alone; other clients take their text from its
  // ShotClock calls. Offline play has no clock.
  if (useShotClock && service && !service->isOfflineMode() && service->isMasterClient()) {
    m_shotClock = shotClock;
    // Ends a countdown left from the hole before; two running at once would both lower m_shotClock
    // and the time would go twice as fast. It must come before startRoutine, or it would stop the
    // new countdown too.
    stopClock();
    startRoutine(ShotClockIE());
  }
}

// Sends first, then tests, then waits: a start value of 3 sends 3, 2, 1 and 0, a second apart, and
// ends. A start value of zero is sent once.
engine::Routine ConnectManager::ShotClockIE() {
  while (true) {
    if (net::Client* service = roomClient())
      service->call<calls::ShotClock>(static_cast<std::int32_t>(m_shotClock));
    if (m_shotClock <= 0) {
      if (engine::LegacyText* text = m_shoClockGUIText.get()) text->text.clear();
      co_return;
    }
    co_await engine::waitForSeconds(1.0);
    --m_shotClock;
  }
}

void ConnectManager::setTimeRPC(int timeLeft) {
  if (engine::LegacyText* text = m_shoClockGUIText.get()) text->text = std::to_string(timeLeft);
}

// This also cancels a scene load that loadLevel has started and that still waits for its frame, as
// that is a routine of this component too. Call it before loadLevel, as onDisconnected and
// onPlayerLeft do, not after.
void ConnectManager::stopClock() {
  stopAllRoutines();
  if (engine::LegacyText* text = m_shoClockGUIText.get()) text->text.clear();
}

// [SECTION] Finish counting

void ConnectManager::onFinishHole() {
  if (net::Client* service = roomClient(); service && service->inRoom())
    service->call<calls::PlayerFinished>();
}

// Every client that gets the call counts, but only the master client compares the count with the
// room's size, so a room of two gets its AllPlayersFinished at the second call. The count returns
// to 0 when that call arrives.
void ConnectManager::increaseFinishCountRPC() {
  ++m_playerFinishedCount;
  engine::Log::info("m_playerFinishedCount" + std::to_string(m_playerFinishedCount));
  net::Client* service = roomClient();
  if (!service || !service->isMasterClient() || !service->room()) return;
  if (m_playerFinishedCount == static_cast<int>(service->room()->players.size()))
    service->call<calls::AllPlayersFinished>();
}

void ConnectManager::allPlayersFinishedRPC() {
  stopClock();
  m_playerFinishedCount = 0;
}

// [SECTION] Scene loads and the starts

void ConnectManager::loadLevel(int index) {
  if (index != scene().runtime().currentSceneIndex()) startRoutine(MoveToGameScene(index));
}

engine::Routine ConnectManager::MoveToGameScene(int index) {
  co_await engine::nextFrame();
  // The direct load is the fallback when no RoomService exists; it moves this client only.
  if (RoomService* rooms = RoomService::current())
    rooms->loadSceneForRoom(index);
  else
    scene().runtime().loadScene(index);
}

void ConnectManager::startGame() {
  engine::Log::info("startGame");
  // Closed before the load, so that nobody joins a match already under way.
  if (net::Client* service = roomClient(); service && service->inRoom()) service->setRoomOpen(false);
  loadLevel(m_levelToLoad);
}

void ConnectManager::handleSinglePlayer() {
  net::Client* service = roomClient();
  // Without a client there is no room to prepare, and the load falls back to the runtime's own.
  if (!service) {
    startGame();
    return;
  }
  if (service->isConnected() && !service->isOfflineMode()) service->disconnect();
  service->setOfflineMode(true);
  service->setAutomaticallySyncScene(false);
  if (service->inRoom()) service->leaveRoom();
  // Even a lone player needs a room: onSceneLoaded sends StartHole only from inside one. Offline
  // mode is set before this, so the room joined is a local one.
  service->joinRandomRoom();
  startGame();
}

// Only sets the chain going: onConnected joins the lobby, onJoinedLobby joins a random room, and
// update starts the match once that room is full. Each of those steps tests m_startMultiPlayer, so
// it is set before connect.
void ConnectManager::handleMultiplayer() {
  net::Client* service = roomClient();
  if (!service) return;
  if (service->isConnected() || service->isConnecting()) service->disconnect();
  service->setAutomaticallySyncScene(true);
  if (service->inRoom()) service->leaveRoom();
  service->setOfflineMode(false);
  m_startMultiPlayer = true;
  connect();
}

void ConnectManager::connect() {
  RoomService* rooms = RoomService::current();
  if (!rooms) return;
  net::Client& service = rooms->client();
  if (service.isConnected() || service.isConnecting()) return;
  if (service.inRoom()) service.leaveRoom();
  const std::string address = rooms->serverAddress();
  if (address.empty() || !service.connect(address, gameVersion))
    engine::Log::error("The connection manager cannot connect to \"" + address + "\"");
}

void ConnectManager::onConnected() {
  // The service does not join the lobby by itself: the multiplayer start asks for it.
  if (net::Client* service = roomClient(); service && m_startMultiPlayer) service->joinLobby();
}

void ConnectManager::onJoinedLobby() {
  // A failed random join is not retried: the room is another client's to make.
  if (net::Client* service = roomClient(); service && m_startMultiPlayer) service->joinRandomRoom();
}

void ConnectManager::update() {
  net::Client* service = roomClient();
  if (!m_startMultiPlayer || !service || !service->inRoom()) return;
  const net::RoomInfo* room = service->room();
  const auto players = static_cast<int>(room->players.size());
  // Being full is not enough: a room for one would start at once with its only player. With
  // maxPlayers 2 the start comes when the second player is in.
  if (players >= 2 && players == static_cast<int>(room->maxPlayers)) {
    service->setRoomOpen(false);
    // Cleared so that the start is sent once, not again every frame while the room stays full.
    m_startMultiPlayer = false;
    handleMultiplayerStart();
  }
}

void ConnectManager::handleMultiplayerStart() {
  if (net::Client* service = roomClient(); service && m_netView != 0) service->call<calls::MultiplayerStart>();
}

void ConnectManager::handleMultiplayerStartRPC() {
  // The master client alone starts the load, since loadSceneForRoom brings the rest of the room
  // along.
  if (net::Client* service = roomClient(); service && service->isMasterClient()) startGame();
}

// [SECTION] Leaving play

void ConnectManager::onDisconnected(net::DisconnectCause cause) {
  stopClock();
  // A disconnect this client asked for (a start switching modes) is no break in the match.
  if (cause == net::DisconnectCause::ClientRequest) return;
  leavePlay();
}

void ConnectManager::onPlayerLeft(const net::Player& player) {
  stopClock();
  net::Client* service = roomClient();
  // The clock stops whoever left, but only another player's leaving ends play; the two starts
  // leave a room themselves and must not be sent home for it.
  if (service && player.id != service->localPlayerId()) leavePlay();
}

void ConnectManager::leavePlay() {
  // Already in scene 0, the place this would go to.
  if (scene().runtime().currentSceneIndex() <= 0) return;
  // A scene with its own way home shows its message first and goes home itself.
  if (ReturnToHomeOnDisconnect* home = scene().findObjectOfType<ReturnToHomeOnDisconnect>(); home && home->enabled())
    return;
  loadLevel(0);
}

// [SECTION] NetworkCreate

void NetworkCreate::awake() {
  centreMainMenu(scene());
  if (engine::GameObject* manager = connectManager.get()) manager->setActive(true);
  scene().destroy(gameObject());
}

PUTT_COMPONENT(ConnectManager) {
  type.field("gameVersion", &ConnectManager::gameVersion)
      .field("useShotClock", &ConnectManager::useShotClock)
      .field("shotClock", &ConnectManager::shotClock);
  type.method("handleSinglePlayer", &ConnectManager::handleSinglePlayer)
      .method("handleMultiplayer", &ConnectManager::handleMultiplayer)
      .method("startGame", &ConnectManager::startGame);
}

PUTT_COMPONENT(NetworkCreate) { type.field("connectManager", &NetworkCreate::connectManager); }

}  // namespace game

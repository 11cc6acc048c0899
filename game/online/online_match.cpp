// An online match's life on this client; see online_match.h.
#include "game/online/online_match.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "game/game_info.h"
#include "game/online/match_view.h"
#include "game/online/network_player.h"
#include "game/online/online_checks.h"
#include "game/online/room_service.h"

namespace game {
namespace {

namespace calls = net::protocol::calls;

}  // namespace

OnlineMatch::OnlineMatch(RoomService& rooms, net::Client& client)
    : m_rooms(rooms), m_client(client), m_finder(client) {
  m_client.addListener(this);
  m_client.onCall<calls::LobbyCountdown>([this](double timestamp) { StartCountdown(timestamp); });
  m_client.onCall<calls::LobbyStart>([this] { MultiPlayerStart(); });
}

OnlineMatch::~OnlineMatch() {
  m_client.unbindView(calls::LobbyCountdown::view);
  m_client.removeListener(this);
}

void OnlineMatch::setView(MatchView* view) { m_view = view; }

void OnlineMatch::removeView(const MatchView* view) {
  if (m_view == view) m_view = nullptr;
}

void OnlineMatch::enter(Phase phase, const std::string& status) {
  m_phase = phase;
  m_status = status;
  changed();
}

void OnlineMatch::changed() {
  if (m_view) m_view->onMatchChanged(*this);
}

// [SECTION] Joining

void OnlineMatch::join(JoinPlan plan) {
  m_plan = std::move(plan);
  m_startSent = false;
  m_lastStartRequest = -1.0;
  net::RoomRequest request;
  request.nickname = m_plan.nickname;
  request.options = net::RoomOptions{2, true, true};
  // The creator of a room gets slot 0, the player who joins it slot 1.
  request.properties = {{"ball", net::Value(m_plan.ball)}, {"avatar", net::Value(m_plan.avatar)}};
  request.placeKey = "spawn";
  if (m_plan.kind == JoinPlan::Kind::Private) {
    request.way = net::RoomRequest::Way::Create;
    request.name = m_plan.code;
    request.options.isVisible = false;  // hidden: no one finds it but by its code
    request.nextName = m_plan.freshCode;
  } else if (m_plan.kind == JoinPlan::Kind::Code) {
    request.way = net::RoomRequest::Way::Join;
    request.name = m_plan.code;
  }
  const bool linked = m_client.isConnected() || m_client.isConnecting();
  m_address = linked ? m_client.serverAddress() : m_rooms.serverAddress();
  if (m_address.empty() || !m_finder.find(m_address, GAME_VERSION, std::move(request))) {
    enter(Phase::Idle, m_address.empty() ? "No room server to play on (see the log)"
                                         : "\"" + m_address + "\" is not a server address (HOST:PORT)");
    return;
  }
  m_client.setAutomaticallySyncScene(true);
  enter(Phase::Connecting, "Connecting to " + m_address + " ...");
}

void OnlineMatch::leave() {
  m_finder.stop();
  if (m_client.isConnected() || m_client.isConnecting()) m_client.disconnect();
  m_phase = Phase::Idle;
  changed();
}

void OnlineMatch::onConnected() {
  if (m_phase == Phase::Connecting) enter(Phase::Connecting, "Looking for a room ...");
}

void OnlineMatch::onConnectFailed(net::DisconnectCause /*cause*/) {
  if (m_phase != Phase::Connecting) return;
  enter(Phase::Idle, "Cannot reach the room server at " + m_address + ".\nCheck the address and try again.");
  engine::Log::info("Cannot reach the room server at " + m_address);
}

void OnlineMatch::onJoinedLobby() {
  if (m_phase == Phase::Connecting && m_plan.kind == JoinPlan::Kind::Code)
    enter(Phase::Connecting, "Joining the match " + m_plan.code + " ...");
}

void OnlineMatch::onJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {
  if (m_phase != Phase::Connecting || m_plan.kind != JoinPlan::Kind::Code) return;
  enter(Phase::Idle, "No match with the code " + m_plan.code + " is waiting.\nCheck the code with your friend.");
  engine::Log::info("No private match " + m_plan.code);
}

void OnlineMatch::onCreateRoomFailed(std::int16_t code, const std::string& message) {
  // A taken name is the finder's to change; any other refusal leaves the lobby waiting.
  if (m_phase == Phase::Connecting && code != net::error::ROOM_NAME_TAKEN)
    engine::Log::info("Creating a room failed: " + message);
}

void OnlineMatch::onJoinedRoom() {
  if (m_phase != Phase::Connecting) return;
  const net::RoomInfo* room = m_client.room();
  if (m_plan.kind == JoinPlan::Kind::Private) {
    m_plan.code = m_finder.roomName();  // after any renaming
    enter(Phase::Waiting, "Your code: " + m_plan.code + "\nRead it out to your friend: \"Join with a code\".");
    engine::Log::info("Private match " + m_plan.code);
  } else {
    enter(Phase::Waiting, "Waiting for a second player ...");
  }
  engine::Log::info("Joined room " + room->name);
}

void OnlineMatch::SetCustomProperties(std::uint32_t player, const std::string& ball, int position,
                                      const std::string& avatar) {
  m_client.setPlayerProperties(player, {{"spawn", net::Value(static_cast<std::int32_t>(position))},
                                        {"ball", net::Value(ball)},
                                        {"avatar", net::Value(avatar)}});
}

// [SECTION] The lobby's countdown

void OnlineMatch::onPlayerPropertiesChanged(const net::Player& /*player*/, const net::Properties& /*changed*/) {
  if (!inLobby()) return;
  // The players changed: a running countdown starts again, in full, on the next frame.
  if (m_phase == Phase::Counting) m_phase = Phase::Waiting;
  changed();
}

void OnlineMatch::update() {
  if (m_phase == Phase::Waiting) {
    const net::RoomInfo* room = m_client.room();
    if (room && room->players.size() >= 2) {
      m_client.setRoomOpen(false);
      enter(Phase::Counting, "The match starts in");
      m_client.call<calls::LobbyCountdown>(m_client.time() + COUNTDOWN_SECONDS);
    }
  }
  if (m_phase == Phase::Counting && m_client.time() >= m_startTimestamp) MultiPlayer();
}

void OnlineMatch::StartCountdown(double timestamp) {
  m_startTimestamp = timestamp;
  changed();
}

void OnlineMatch::MultiPlayer() {
  // Asked again until the master client's load arrives, but not on every frame of a fast run:
  // the server counts a client's messages per second.
  if (m_lastStartRequest >= 0.0 && m_client.time() - m_lastStartRequest < START_REQUEST_INTERVAL) return;
  m_lastStartRequest = m_client.time();
  m_client.call<calls::LobbyStart>();
}

void OnlineMatch::MultiPlayerStart() {
  // Asked by both clients, again and again until the load is in place: the first one counts.
  if (!m_client.isMasterClient() || !m_client.inRoom() || m_startSent) return;
  m_startSent = true;
  m_client.setRoomOpen(false);
  m_rooms.loadSceneForRoom(SCENE_FIRST_HOLE);
}

// [SECTION] Scenes and ball copies

void OnlineMatch::onLoadScene(int sceneIndex) {
  engine::Runtime* runtime = engine::Runtime::current();
  if (!runtime) return;
  // A scene that does not exist is no load: the client's messages go on at once.
  if (!isSceneOfTheBuild(*runtime, sceneIndex)) {
    m_client.sceneLoaded(runtime->currentSceneIndex());
    return;
  }
  if (inLobby() && sceneIndex >= SCENE_FIRST_HOLE) m_phase = Phase::Playing;
  runtime->loadScene(sceneIndex);
}

void OnlineMatch::onInstantiated(const net::View& view) {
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

void OnlineMatch::onViewDestroyed(const net::View& view) {
  if (NetworkPlayer* player = NetworkPlayer::forView(view.id)) {
    player->m_netView = 0;  // the view is gone: nothing left to unbind or destroy
    player->scene().destroy(player->gameObject());
  }
}

// [SECTION] Leaves and lost links

void OnlineMatch::onPlayerLeft(const net::Player& player) {
  if (!inLobby()) {
    if (m_view) m_view->onPlayerLeft(player);
    return;
  }
  if (m_client.isMasterClient()) {
    const std::vector<net::Player> players = m_client.room()->players;
    for (std::size_t i = 0; i < players.size(); ++i)
      SetCustomProperties(players[i].id, net::get<std::string>(players[i].properties, "ball", std::string("Ball 1")),
                          static_cast<int>(i), m_plan.avatar);
  }
  // The player who stays waits for a new opponent in the same room, open again to be found.
  m_client.setRoomOpen(true);
  enter(Phase::Waiting, "The other player left. Waiting for a second player ...");
}

void OnlineMatch::onDisconnected(net::DisconnectCause cause) {
  if (!inLobby()) {
    m_phase = Phase::Idle;
    if (m_view) m_view->onDisconnected(cause);
    return;
  }
  if (cause == net::DisconnectCause::ClientRequest) return;
  enter(Phase::Idle, "Lost the connection to the room server.");
  engine::Log::info("Lost the connection to the room server");
}

void OnlineMatch::onReconnecting() {
  if (!inLobby() && m_view) m_view->onReconnecting();
}

void OnlineMatch::onReconnected() {
  if (!inLobby() && m_view) m_view->onReconnected();
}

}  // namespace game

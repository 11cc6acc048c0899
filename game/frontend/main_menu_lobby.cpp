// The main menu's lobby: joining a room for two, the player rows, the start countdown; see
// main_menu.h.
#include <cmath>
#include <random>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/frontend/main_menu.h"
#include "game/core/qelt_constants.h"
#include "game/frontend/room_joiner.h"
#include "game/core/saved_data.h"
#include "game/game_info.h"
#include "game/online/online_ids.h"
#include "game/online/room_service.h"

namespace game {
namespace {

constexpr std::int16_t ROOM_NAME_TAKEN = 32766;
namespace calls = net::protocol::calls;

}  // namespace

net::Client* MainMenu::client() const {
  RoomService* rooms = RoomService::current();
  return rooms ? &rooms->client() : nullptr;
}

std::string MainMenu::countdownLabel(double startTimestamp, double now) {
  return std::to_string(static_cast<long long>(std::trunc(startTimestamp - now)) + 1);
}

void MainMenu::enableLobby() {
  net::Client* service = client();
  if (!service) return;
  service->addListener(this);
  m_listening = true;
  const engine::Ref<MainMenu> self(this);
  service->onCall<calls::LobbyCountdown>([self](double startTime) {
    if (MainMenu* menu = self.get()) menu->StartCountdown(startTime);
  });
  service->onCall<calls::LobbyStart>([self] {
    if (MainMenu* menu = self.get()) menu->MultiPlayerStart();
  });
}

void MainMenu::disableLobby() {
  if (!m_listening) return;
  m_listening = false;
  if (net::Client* service = client()) {
    service->unbindView(MENU_VIEW_ID);
    service->removeListener(this);
  }
}

void MainMenu::leaveService() {
  if (net::Client* service = client(); service && (service->isConnected() || service->isConnecting()))
    service->disconnect();
}

void MainMenu::setLobbyStatus(const std::string& text) {
  if (engine::Text* label = lobbyStatus.get()) label->text = text;
}

std::string MainMenu::freshCode(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::string_view letters(CODE_ALPHABET);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string code;
  for (std::size_t i = 0; i < CODE_LETTERS; ++i) code += letters[pick(random)];
  return code;
}

std::string MainMenu::normalisedCode(const std::string& typed) {
  std::string code;
  for (const char c : typed) {
    if (c == ' ' || c == '-') continue;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (std::string_view(CODE_ALPHABET).find(upper) == std::string_view::npos) return {};
    code += upper;
  }
  return code.size() == CODE_LETTERS ? code : std::string();
}

void MainMenu::PlayPrivate() {
  m_codeToJoin.clear();
  m_privateCode = freshCode(std::random_device{}());
  JoinNetwork();
}

void MainMenu::JoinWithCode() {
  const std::string code = normalisedCode(codeField ? codeField->text : std::string());
  if (code.empty()) {
    if (engine::InputField* field = codeField.get()) field->setText("Invalid");
    return;
  }
  m_privateCode.clear();
  m_codeToJoin = code;
  Qelt::Constants::fadeInFadeOut(mainMenu.get(), codePanel.get());
  JoinNetwork();
}

void MainMenu::JoinNetwork() {
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  Qelt::Constants::fadeInFadeOut(lobbyState.get(), mainMenu.get());
  RoomService* rooms = RoomService::current();
  net::Client* service = client();
  if (!rooms || !service) {
    setLobbyStatus("Online play is not available in this build");
    return;
  }
  service->setNickname(SavedData::playerName());
  if (!service->isConnected() && !service->isConnecting()) {
    m_serverAddress = rooms->serverAddress();
    if (m_serverAddress.empty() || !service->connect(m_serverAddress, GAME_VERSION)) {
      setLobbyStatus(m_serverAddress.empty() ? "No room server to play on (see the log)"
                                             : "\"" + m_serverAddress + "\" is not a server address (HOST:PORT)");
      return;
    }
  }
  UpdatePlayerList();
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(true);
  setLobbyStatus("Connecting to " + m_serverAddress + " ...");
}

void MainMenu::onConnected() {
  net::Client* service = client();
  service->setNickname(SavedData::playerName());
  service->joinLobby();
  service->setAutomaticallySyncScene(true);
  setLobbyStatus("Looking for a room ...");
}

void MainMenu::onConnectFailed(net::DisconnectCause /*cause*/) {
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(false);
  setLobbyStatus("Cannot reach the room server at " + m_serverAddress + ".\nCheck the address and try again.");
  engine::Log::info("Cannot reach the room server at " + m_serverAddress);
}

void MainMenu::onDisconnected(net::DisconnectCause cause) {
  if (cause == net::DisconnectCause::ClientRequest) return;
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(false);
  ClearPlayersGUI();
  inRoom = false;
  countDown = false;
  setLobbyStatus("Lost the connection to the room server.");
  engine::Log::info("Lost the connection to the room server");
}

void MainMenu::onJoinedLobby() {
  net::Client* service = client();
  // A fresh lobby: the nickname loses any "-2" a clash gave it last time.
  service->setNickname(SavedData::playerName());
  if (!m_privateCode.empty()) {
    // Hidden: no one finds it but by its code.
    service->createRoom(m_privateCode, net::RoomOptions{2, true, false});
  } else if (!m_codeToJoin.empty()) {
    setLobbyStatus("Joining the match " + m_codeToJoin + " ...");
    service->joinRoom(m_codeToJoin);
  } else {
    service->joinRandomRoom();
  }
}

void MainMenu::onJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {
  if (m_codeToJoin.empty()) return;
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(false);
  setLobbyStatus("No match with the code " + m_codeToJoin + " is waiting.\nCheck the code with your friend.");
  engine::Log::info("No private match " + m_codeToJoin);
}

void MainMenu::onJoinRandomFailed(std::int16_t /*code*/, const std::string& /*message*/) { CreateGame(); }

void MainMenu::CreateGame() {
  net::Client* service = client();
  if (!service) return;
  service->createRoom(service->nickname(), net::RoomOptions{2, true, true});
}

void MainMenu::onCreateRoomFailed(std::int16_t code, const std::string& message) {
  net::Client* service = client();
  if (code == ROOM_NAME_TAKEN && !m_privateCode.empty()) {
    m_privateCode = freshCode(std::random_device{}());  // that code is in use: another
    service->createRoom(m_privateCode, net::RoomOptions{2, true, false});
    return;
  }
  if (code != ROOM_NAME_TAKEN) {
    engine::Log::info("Creating a room failed: " + message);
    return;
  }
  service->setNickname(service->nickname() + "-2");
  CreateGame();
}

void MainMenu::onJoinedRoom() {
  net::Client* service = client();
  if (engine::GameObject* rows = Players.get()) rows->setActive(true);
  inRoom = true;
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(false);
  if (!m_privateCode.empty()) {
    setLobbyStatus("Your code: " + m_privateCode + "\nRead it out to your friend: \"Join with a code\".");
    engine::Log::info("Private match " + m_privateCode);
  } else {
    setLobbyStatus("Waiting for a second player ...");
  }
  const net::RoomInfo* room = service->room();
  SetCustomProperties(service->localPlayerId(), SavedData::selectedPlayer(),
                      static_cast<int>(room->players.size()) - 1, playerImage);
  engine::Log::info("Joined room " + room->name);
}

void MainMenu::SetCustomProperties(std::uint32_t player, const std::string& ball, int position,
                                   const std::string& avatar) {
  if (net::Client* service = client())
    service->setPlayerProperties(player, {{"spawn", net::Value(static_cast<std::int32_t>(position))},
                                          {"ball", net::Value(ball)},
                                          {"avatar", net::Value(avatar)}});
}

void MainMenu::onPlayerLeft(const net::Player& /*player*/) {
  net::Client* service = client();
  if (service->isMasterClient()) {
    const std::vector<net::Player> players = service->room()->players;
    for (std::size_t i = 0; i < players.size(); ++i)
      SetCustomProperties(players[i].id, net::get<std::string>(players[i].properties, "ball", std::string("Ball 1")),
                          static_cast<int>(i), playerImage);
  }
  // The player who stays waits for a new opponent in the same room, open again to be found.
  countDown = false;
  service->setRoomOpen(true);
  UpdatePlayerList();
  setLobbyStatus("The other player left. Waiting for a second player ...");
}

void MainMenu::onPlayerPropertiesChanged(const net::Player& /*player*/, const net::Properties& /*changed*/) {
  UpdatePlayerList();
}

void MainMenu::ClearPlayersGUI() {
  engine::GameObject* rows = Players.get();
  if (!rows) return;
  for (int i = 0; i < rows->transform().childCount(); ++i) rows->transform().child(i)->gameObject().setActive(false);
}

void MainMenu::UpdatePlayerList() {
  ClearPlayersGUI();
  net::Client* service = client();
  engine::GameObject* rows = Players.get();
  const net::RoomInfo* room = service ? service->room() : nullptr;
  if (!rows || !room) return;
  for (std::size_t i = 0; i < room->players.size() && static_cast<int>(i) < rows->transform().childCount(); ++i) {
    const net::Player& player = room->players[i];
    engine::GameObject& row = rows->transform().child(static_cast<int>(i))->gameObject();
    row.setActive(true);
    const int avatar = SavedData::avatarIndex(net::get<std::string>(player.properties, "avatar", std::string()));
    const std::string picture =
        avatars.empty() ? std::string()
                        : avatars[avatar >= 0 && static_cast<std::size_t>(avatar) < avatars.size() ? static_cast<std::size_t>(avatar) : 0u];
    if (RoomJoiner* joiner = row.getComponent<RoomJoiner>())
      joiner->SetRoomProperties(static_cast<int>(i) + 1, picture,
                                player.id == service->localPlayerId() ? engine::isolated(player.nickname) + YOU : player.nickname);
    countDown = false;
  }
}

void MainMenu::updateLobby() {
  net::Client* service = client();
  if (!service) return;
  if (inRoom && !countDown && service->room() && service->room()->players.size() >= 2) {
    service->setRoomOpen(false);
    countDown = true;
    setLobbyStatus("The match starts in");
    service->call<calls::LobbyCountdown>(service->time() + COUNTDOWN_SECONDS);
  }
  engine::Text* label = messageGUI.get();
  if (!countDown) {
    if (label) label->gameObject().setActive(false);
    return;
  }
  if (label) {
    label->gameObject().setActive(true);
    label->text = countdownLabel(startTimestamp, service->time());
  }
  if (service->time() >= startTimestamp) MultiPlayer();
}

void MainMenu::StartCountdown(double timestamp) { startTimestamp = timestamp; }

void MainMenu::MultiPlayer() {
  net::Client* service = client();
  if (!service) return;
  // Asked again until the master client's load arrives, but not on every frame of a fast run:
  // the server counts a client's messages per second.
  if (m_lastStartRequest >= 0.0 && service->time() - m_lastStartRequest < START_REQUEST_INTERVAL) return;
  m_lastStartRequest = service->time();
  service->call<calls::LobbyStart>();
}

void MainMenu::MultiPlayerStart() {
  net::Client* service = client();
  // Asked by both clients, again and again until the load is in place: the first one counts.
  if (!service || !service->isMasterClient() || !service->inRoom() || m_matchLoading) return;
  m_matchLoading = true;
  service->setRoomOpen(false);
  if (RoomService* rooms = RoomService::current()) rooms->loadSceneForRoom(SCENE_FIRST_HOLE);
}

}  // namespace game

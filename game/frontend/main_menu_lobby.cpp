// The main menu's lobby: the match's view (the status line, the player rows, the countdown's
// seconds) and the joins it starts; see main_menu.h.
#include <cmath>
#include <random>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui.h"
#include "game/frontend/main_menu.h"
#include "game/core/qelt_constants.h"
#include "game/frontend/room_joiner.h"
#include "game/core/saved_data.h"
#include "game/online/online_match.h"
#include "game/online/room_service.h"

namespace game {

// Null when there is no room service, so callers test it before use. The client belongs to the
// service, not to the menu.
net::Client* MainMenu::client() const {
  RoomService* rooms = RoomService::current();
  return rooms ? &rooms->client() : nullptr;
}

// Truncation is toward zero: with 2.6 seconds left it gives 2 + 1 = "3", and with 0.5 left "1".
// Exactly 3.0 left reads "4".
std::string MainMenu::countdownLabel(double startTimestamp, double now) {
  return std::to_string(static_cast<long long>(std::trunc(startTimestamp - now)) + 1);
}

// m_listening is set only once the match has this view, so disableLobby() does nothing if there
// was no service to register with.
void MainMenu::enableLobby() {
  RoomService* rooms = RoomService::current();
  if (!rooms) return;
  rooms->match().setView(this);
  m_listening = true;
}

void MainMenu::disableLobby() {
  if (!m_listening) return;
  m_listening = false;
  // Looked up again rather than remembered, because the service may be gone by the time the menu
  // is disabled.
  if (RoomService* rooms = RoomService::current()) rooms->match().removeView(this);
}

void MainMenu::leaveService() {
  if (RoomService* rooms = RoomService::current()) rooms->match().leave();
}

void MainMenu::setLobbyStatus(const std::string& text) {
  if (engine::Text* label = lobbyStatus.get()) label->text = text;
}

std::string MainMenu::freshCode(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::string_view letters(CODE_ALPHABET);
  // Both bounds are inclusive, hence the size minus one; a larger bound could pick past the last
  // letter.
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string code;
  for (std::size_t i = 0; i < CODE_LETTERS; ++i) code += letters[pick(random)];
  return code;
}

// Spaces and hyphens are dropped wherever they stand, so "ab-c 23" becomes "ABC23". One character
// outside the alphabet refuses the whole code: "AB1CD" gives an empty string, as 1 is not in it.
std::string MainMenu::normalisedCode(const std::string& typed) {
  std::string code;
  for (const char c : typed) {
    if (c == ' ' || c == '-') continue;
    // Must precede the lookup, since the alphabet holds capitals only.
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (std::string_view(CODE_ALPHABET).find(upper) == std::string_view::npos) return {};
    code += upper;
  }
  return code.size() == CODE_LETTERS ? code : std::string();
}

void MainMenu::PlayPrivate() {
  // At most one of the two codes may be set when JoinNetwork() runs; each way of joining clears
  // the other's.
  m_codeToJoin.clear();
  m_privateCode = freshCode(std::random_device{}());
  JoinNetwork();
}

void MainMenu::JoinWithCode() {
  const std::string code = normalisedCode(codeField ? codeField->text : std::string());
  if (code.empty()) {
    // Confirming this marker unchanged is refused again, because the alphabet has no I.
    if (engine::InputField* field = codeField.get()) field->setText("Invalid");
    return;
  }
  // JoinNetwork() tests the private code first, so a leftover one would make a new room instead of
  // joining the friend's.
  m_privateCode.clear();
  m_codeToJoin = code;
  // Brings the main panel back first, because JoinNetwork() then swaps the main panel for the
  // lobby.
  Qelt::Constants::fadeInFadeOut(mainMenu.get(), codePanel.get());
  JoinNetwork();
}

void MainMenu::JoinNetwork() {
  SavedData::setMode(keys::MODE_MULTI_PLAYER);
  // Comes before the service test so that the status text below appears on a panel the player can
  // see.
  Qelt::Constants::fadeInFadeOut(lobbyState.get(), mainMenu.get());
  RoomService* rooms = RoomService::current();
  if (!rooms) {
    setLobbyStatus("Online play is not available in this build");
    return;
  }
  // With both codes empty the plan keeps its default kind, which is random matching.
  OnlineMatch::JoinPlan plan;
  if (!m_privateCode.empty()) {
    plan.kind = OnlineMatch::JoinPlan::Kind::Private;
    plan.code = m_privateCode;
    // Captures nothing, so it stays valid after this call returns, and each call draws a new seed.
    plan.freshCode = [] { return freshCode(std::random_device{}()); };
  } else if (!m_codeToJoin.empty()) {
    plan.kind = OnlineMatch::JoinPlan::Kind::Code;
    plan.code = m_codeToJoin;
  }
  plan.nickname = SavedData::playerName();
  plan.ball = SavedData::selectedPlayer();
  plan.avatar = playerImage;
  rooms->match().join(std::move(plan));
}

void MainMenu::onMatchChanged(const OnlineMatch& match) {
  inRoom = match.inRoom();
  countDown = match.counting();
  startTimestamp = match.startTimestamp();
  // Only ever switches the rows' parent on; ClearPlayersGUI() hides the rows themselves.
  if (engine::GameObject* rows = Players.get(); rows && inRoom) rows->setActive(true);
  if (engine::GameObject* loading = loadingImg.get()) loading->setActive(match.connecting());
  setLobbyStatus(match.status());
  UpdatePlayerList();
}

void MainMenu::ClearPlayersGUI() {
  engine::GameObject* rows = Players.get();
  if (!rows) return;
  for (int i = 0; i < rows->transform().childCount(); ++i) rows->transform().child(i)->gameObject().setActive(false);
}

void MainMenu::UpdatePlayerList() {
  // Hiding every row first removes players who have left, and leaves the list blank when there is
  // no room.
  ClearPlayersGUI();
  net::Client* service = client();
  engine::GameObject* rows = Players.get();
  const net::RoomInfo* room = service ? service->room() : nullptr;
  if (!rows || !room) return;
  // Stops at the shorter of the player list and the scene's rows, so extra players get no row.
  for (std::size_t i = 0; i < room->players.size() && static_cast<int>(i) < rows->transform().childCount(); ++i) {
    const net::Player& player = room->players[i];
    engine::GameObject& row = rows->transform().child(static_cast<int>(i))->gameObject();
    row.setActive(true);
    // The avatar name comes from the player's room properties, so its index is checked against
    // this menu's own list below and falls back to picture 0.
    const int avatar = SavedData::avatarIndex(net::get<std::string>(player.properties, "avatar", std::string()));
    const std::string picture =
        avatars.empty() ? std::string()
                        : avatars[avatar >= 0 && static_cast<std::size_t>(avatar) < avatars.size() ? static_cast<std::size_t>(avatar) : 0u];
    if (RoomJoiner* joiner = row.getComponent<RoomJoiner>())
      joiner->SetRoomProperties(static_cast<int>(i) + 1, picture,
                                player.id == service->localPlayerId() ? engine::isolated(player.nickname) + YOU : player.nickname);
  }
}

// Runs every frame. The seconds are measured on the client's clock, so without a client the label
// is hidden even if countDown is still set.
void MainMenu::updateLobby() {
  net::Client* service = client();
  engine::Text* label = messageGUI.get();
  if (!countDown || !service) {
    if (label) label->gameObject().setActive(false);
    return;
  }
  if (label) {
    label->gameObject().setActive(true);
    label->text = countdownLabel(startTimestamp, service->time());
  }
}

}  // namespace game

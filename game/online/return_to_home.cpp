// The winner panel and the way home; see return_to_home.h.
#include "game/online/return_to_home.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/game_info.h"
#include "game/online/hole_results.h"
#include "game/online/online_match.h"
#include "game/online/player_scores.h"
#include "game/online/room_service.h"

namespace game {

// The listening flag is set only when a room service took this view, so onDisable() never removes
// a view that was not set here. With no room service, no leave or lost link is reported.
void ReturnToHomeOnDisconnect::onEnable() {
  if (RoomService* rooms = RoomService::current()) {
    rooms->match().setView(this);
    m_listening = true;
  }
}

void ReturnToHomeOnDisconnect::onDisable() {
  if (!m_listening) return;
  m_listening = false;
  // The service is looked up again rather than kept, since it may be gone by the time the hole is
  // disabled.
  if (RoomService* rooms = RoomService::current()) rooms->match().removeView(this);
}

// Activating the panel is what ends the match for this class: winnerShown() reads it, and leaves,
// lost links and update() all branch on that. The text is also kept in m_result so that
// showResult() can rebuild the label.
void ReturnToHomeOnDisconnect::AnounceWinner(const std::string& txt) {
  if (engine::GameObject* panel = WinnerPanel.get()) panel->setActive(true);
  if (engine::Text* label = WinnerText.get()) label->text = txt;
  m_result = txt;
  std::string line = txt;
  // One character replaces one, so the search can resume at the same place: it now holds "/" and
  // is not found again.
  for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos;) line.replace(at, 1, "/");
  engine::Log::info("Winner: " + line);
}

// The panel's own active state is the only record. Without a panel this stays false, and a leave
// after the result still leads home.
bool ReturnToHomeOnDisconnect::winnerShown() const {
  const engine::GameObject* panel = WinnerPanel.get();
  return panel && panel->activeSelf();
}

void ReturnToHomeOnDisconnect::addWinnerLine(const std::string& line) {
  // A line already shown is not added twice.
  if (m_lines.find(line) == std::string::npos) m_lines += " \n \n " + line;
  showResult({});
  engine::Log::info(line);
}

// Builds the label afresh from its parts, so followRematch() can call it every frame without lines
// piling up.
void ReturnToHomeOnDisconnect::showResult(const std::string& rematchLine) {
  engine::Text* label = WinnerText.get();
  if (!label) return;
  label->text = m_result + m_lines + (rematchLine.empty() ? std::string() : " \n \n " + rematchLine);
}

void ReturnToHomeOnDisconnect::onPlayerLeft(const net::Player& player) {
  RoomService* rooms = RoomService::current();
  const net::RoomInfo* room = rooms ? rooms->client().room() : nullptr;
  if (!room || room->players.size() != 1) return;
  // The match is over: its result stays until this player leaves it.
  if (winnerShown()) return addWinnerLine(engine::isolated(player.nickname) + " left the match");
  showAndReturn(engine::isolated(player.nickname) + " Disconnected from the game \nReturning to Mainmenu...");
  engine::Log::info("Player disconnected, Returning home");
}

void ReturnToHomeOnDisconnect::onDisconnected(net::DisconnectCause cause) {
  // Leaving on purpose (the pause menu's way home) is no break in the match.
  if (cause == net::DisconnectCause::ClientRequest) return;
  if (winnerShown()) return addWinnerLine("The room server is gone");
  showAndReturn("Lost the connection to the room server \nReturning to Mainmenu...");
  engine::Log::info("Server connection lost, Returning home");
}

// Only the flag changes here; update() shows the wait and hides it again once the link is back.
void ReturnToHomeOnDisconnect::onReconnecting() {
  m_reconnecting = true;
  engine::Log::info("Connection lost, reconnecting");
}

void ReturnToHomeOnDisconnect::onReconnected() {
  m_reconnecting = false;
  engine::Log::info("Reconnected");
}

std::string ReturnToHomeOnDisconnect::awayText(const net::Client& client) {
  const net::RoomInfo* room = client.room();
  if (!room) return {};
  for (const net::Player& player : room->players) {
    if (player.id == client.localPlayerId()) continue;
    // "away" is a moment on the client.time() clock, not a duration; a missing one reads as 0,
    // meaning not away. With 130.0 against a time of 117.4, 12.6 seconds are left, shown as 13 s.
    const double until = net::get<double>(player.properties, "away", 0.0);
    const double left = until - client.time();
    if (until <= 0.0 || left <= 0.0) continue;
    return "Waiting for " + engine::isolated(player.nickname) + " to reconnect... " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
  }
  return {};
}

void ReturnToHomeOnDisconnect::Rematch() {
  RoomService* rooms = RoomService::current();
  net::Client* client = rooms ? &rooms->client() : nullptr;
  if (!client || !client->inRoom() || m_rematchAsked || !winnerShown()) return;
  const net::RoomInfo* room = client->room();
  if (room->players.size() < 2) return;  // nobody left to play
  m_rematchAsked = true;
  // The wish and the 23 hole keys go out in one call, so the wish is not sent ahead of the cleared
  // results, which the score board reads from these properties.
  net::Properties word{{REMATCH, net::Value(true)}};
  for (int hole = 1; hole <= PlayerScores::HOLES; ++hole) word[hole_results::key(hole)] = net::Value(std::string());
  client->setPlayerProperties(client->localPlayerId(), word);
  engine::Log::info("Rematch asked");
}

// Polled from update() while the winner is shown. The wishes are read from the player properties,
// so it does not matter who asks first.
void ReturnToHomeOnDisconnect::followRematch() {
  RoomService* rooms = RoomService::current();
  net::Client* client = rooms ? &rooms->client() : nullptr;
  const net::RoomInfo* room = client ? client->room() : nullptr;
  if (!room || m_rematchStarted) return;
  std::string waitingFor;
  int asked = 0;
  for (const net::Player& player : room->players) {
    if (net::get<bool>(player.properties, REMATCH, false)) ++asked;
    else if (player.id != client->localPlayerId()) waitingFor = player.nickname;
  }
  if (asked < 2 || room->players.size() < 2) {
    std::string line;
    // Once the other player has left, waitingFor is empty and the result stands without a rematch
    // line.
    if (m_rematchAsked && !waitingFor.empty()) line = "Waiting for " + engine::isolated(waitingFor) + " to say yes to a rematch";
    for (const net::Player& player : room->players)
      if (!m_rematchAsked && player.id != client->localPlayerId() && net::get<bool>(player.properties, REMATCH, false))
        line = engine::isolated(player.nickname) + " wants a rematch";
    showResult(line);
    return;
  }
  // Both said yes: the master client starts the match again; the other follows its load.
  m_rematchStarted = true;
  engine::Log::info("Rematch");
  // Both clients get here, but on one that is not the master loadSceneForRoom() would load the
  // hole for itself alone.
  if (client->isMasterClient()) rooms->loadSceneForRoom(SCENE_FIRST_HOLE);
}

void ReturnToHomeOnDisconnect::update() {
  if (winnerShown() && !m_returning) followRematch();
  if (m_returning || winnerShown()) return;
  RoomService* rooms = RoomService::current();
  if (!rooms) return;
  // This client's own broken link takes precedence over the other player's absence.
  const std::string text = m_reconnecting ? std::string("Connection lost \nReconnecting...") : awayText(rooms->client());
  if (text.empty()) {
    // Hides the panel only if a wait opened it.
    if (m_showingAway)
      if (engine::GameObject* panel = MessagePanel.get()) panel->setActive(false);
    m_showingAway = false;
    return;
  }
  // Logged once per wait, cut before the countdown; this client's own loss was logged in
  // onReconnecting().
  if (!m_showingAway && !m_reconnecting) engine::Log::info(text.substr(0, text.find("...")));
  m_showingAway = true;
  if (engine::GameObject* panel = MessagePanel.get()) panel->setActive(true);
  if (engine::Text* label = message.get()) label->text = text;
}

void ReturnToHomeOnDisconnect::showAndReturn(const std::string& text) {
  m_showingAway = false;
  if (engine::GameObject* panel = MessagePanel.get()) panel->setActive(true);
  if (engine::Text* label = message.get()) label->text = text;
  // A second cause, such as a lost server after a leave, changes the text but does not start a
  // second countdown.
  if (m_returning) return;
  m_returning = true;
  startRoutine(returnToMainMenu());
}

engine::Routine ReturnToHomeOnDisconnect::returnToMainMenu() {
  // Real seconds: a paused hole must not keep the player waiting for ever.
  co_await engine::waitForSecondsRealtime(RETURN_SECONDS);
  // Goes straight to the runtime: through loadSceneForRoom() a master client would take the whole
  // room along.
  scene().runtime().loadScene(SCENE_CONSENT);
}

PUTT_COMPONENT(ReturnToHomeOnDisconnect) {
  type.method("Rematch", &ReturnToHomeOnDisconnect::Rematch);
  type.field("MessagePanel", &ReturnToHomeOnDisconnect::MessagePanel)
      .field("WinnerPanel", &ReturnToHomeOnDisconnect::WinnerPanel)
      .field("WinnerText", &ReturnToHomeOnDisconnect::WinnerText)
      .field("message", &ReturnToHomeOnDisconnect::message);
}

}  // namespace game

// The hole's answer to the end of a match: the winner panel after the last hole, and the way
// home when the match breaks off. When the other player leaves (one player left in the room),
// or this client loses the room server, the message panel says so and the game goes back to
// the main menu 5 seconds later, with no further input. Once the winner is shown the match is
// over: a leave then is a line under the result, and the panel stays until its player leaves.
// A dropped link is not a leave while the room keeps the seat: the message panel then says who
// is reconnecting (this player, or the other with the seconds left) and the match plays on.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "game/online/match_view.h"

namespace engine {
class Text;
}

namespace game {

// The hole's view of the online match: the match tells it of leaves and lost links.
class ReturnToHomeOnDisconnect : public engine::Component, public MatchView {
 public:
  static constexpr float RETURN_SECONDS = 5.0f;

  engine::Ref<engine::GameObject> MessagePanel;
  engine::Ref<engine::GameObject> WinnerPanel;
  engine::Ref<engine::Text> WinnerText;
  engine::Ref<engine::Text> message;

  void AnounceWinner(const std::string& txt);
  // The winner panel's rematch control: this player wants another match in the same room. Its
  // results of this match are cleared with the same word, and once both players want one the
  // master client starts the first hole again for both (a fresh board).
  void Rematch();
  static constexpr const char* REMATCH = "rematch";
  bool returning() const { return m_returning; }

  void onEnable() override;
  void onDisable() override;

  void onPlayerLeft(const net::Player& player) override;
  void onDisconnected(net::DisconnectCause cause) override;
  void onReconnecting() override;
  void onReconnected() override;

  // While the other player's link is down (its seat kept): "Waiting for NAME to reconnect",
  // with the seconds left; "" when nobody is away.
  static std::string awayText(const net::Client& client);
  void update() override;

 private:
  bool winnerShown() const;
  void followRematch();
  void showResult(const std::string& rematchLine);  // the result, the lines under it, the rematch's state
  // After the match: a line under the winner, in place of the way home.
  void addWinnerLine(const std::string& line);
  void showAndReturn(const std::string& text);
  engine::Routine returnToMainMenu();

  bool m_listening = false;
  bool m_returning = false;
  bool m_reconnecting = false;  // this client's link is down and being won back
  bool m_showingAway = false;   // the message panel shows a wait, not a way home
  bool m_rematchAsked = false;
  bool m_rematchStarted = false;
  std::string m_result;         // the winner text
  std::string m_lines;          // lines under it (a leave)
};

}  // namespace game

// What the scene in front shows of the online match (online_match.h): the main menu's lobby,
// or a hole's way home. The match tells its view what happened; the view only shows it and
// asks the match for nothing but its state. Every method has an empty default.
#pragma once

#include "net/client/client.h"

namespace game {

class OnlineMatch;

class MatchView {
 public:
  virtual ~MatchView() = default;
  // The lobby changed: the phase, the status line, the players, the countdown (read them from
  // `match`).
  virtual void onMatchChanged(const OnlineMatch& /*match*/) {}
  // During play: the other player left the room, the server was lost, the link is being won
  // back, and it is back.
  virtual void onPlayerLeft(const net::Player& /*player*/) {}
  virtual void onDisconnected(net::DisconnectCause /*cause*/) {}
  virtual void onReconnecting() {}
  virtual void onReconnected() {}

 protected:
  MatchView() = default;
  MatchView(const MatchView&) = default;
  MatchView& operator=(const MatchView&) = default;
};

}  // namespace game

// Checking remote calls against the game's rules (net/protocol/call_rules.h) before they are
// relayed: the sender must be who the call is for, its arguments what the call takes.
#include "net/protocol/call_rules.h"
#include "net/server/server_impl.h"

#include <algorithm>

namespace net {

bool Server::Impl::callKeepsItsRule(Session& player, const Room& room, const protocol::Rpc& m) {
  const protocol::CallRule* rule = protocol::findCallRule(m.viewId, 1u << VIEW_ID_SHIFT, m.name);
  if (rule == nullptr) return true;
  std::string why;
  switch (protocol::senderOf(*rule)) {
    case protocol::CallSender::Anyone: break;
    case protocol::CallSender::Master:
      if (room.masterId != player.id) why = "only the master client sends it";
      break;
    case protocol::CallSender::Owner:
      if (!ownsView(room, player, m.viewId)) why = "only the owner of the view sends it";
      break;
  }
  if (why.empty()) why = protocol::checkCallArgs(*rule, m.args, serverTime());
  if (why.empty()) return true;
  // Logged once per player and call, so that a flood of them does not flood the log.
  if (std::find(player.refusedCalls.begin(), player.refusedCalls.end(), m.name) == player.refusedCalls.end()) {
    player.refusedCalls.push_back(m.name);
    note("putt-rooms: dropped the call \"" + m.name + "\" of " + describe(player) + " on view " +
         std::to_string(m.viewId) + ": " + why + " (further ones are dropped without a word)");
  }
  return false;
}

}  // namespace net

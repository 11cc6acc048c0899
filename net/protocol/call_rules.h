// The remote calls of the game's rooms: for each, which view it goes through, who may send it
// and what its arguments must be. The room server checks every call against this table before
// relaying it, and the client library again before running it, so a modified client can
// neither stall nor spoil another player's game by a call: it cannot end, move or restart a
// ball it does not own, start a countdown at a time that never comes, or send a number that
// is not one. Calls the table does not name pass the server (it is a relay for any game) but
// reach no handler of this game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/value.h"

namespace net::protocol {

enum class CallSender : std::uint8_t {
  Anyone,  // any player of the room
  Master,  // the room's master client
  Owner,   // the owner of the view (of a scene view: the master client)
};

// The scene views of the game: fixed ids every client's scene carries.
constexpr std::uint32_t MENU_VIEW = 1;
constexpr std::uint32_t MATCH_VIEW = 2;
constexpr std::uint32_t CONNECT_VIEW = 3;
constexpr std::uint32_t ANY_NETWORKED_COPY = 0;  // a call of every networked copy (a ball)

struct CallRule;

// The rule of a call through `viewId` (a scene view's id, or any networked copy's), or null.
const CallRule* findCallRule(std::uint32_t viewId, std::uint32_t firstCopyId, std::string_view name);
CallSender senderOf(const CallRule& rule);
// Why `args` break the rule ("" when they keep it). `now` is network time: a countdown's start
// must lie within a few seconds of it.
std::string checkCallArgs(const CallRule& rule, const Args& args, double now);

}  // namespace net::protocol

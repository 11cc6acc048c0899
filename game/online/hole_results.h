// The results of a match's holes as the room agrees them: when a player's hole ends on its own
// client (ball in the cup, or out of time) that client writes the result into its player
// properties, under "hole N" as "<level score>|<row text>". The room gives every player the same
// properties, in the same order, also after a reconnect, so both boards are filled from them and
// both name the same winner, whatever either player was doing when the hole ended.
#pragma once

#include <optional>
#include <string>

namespace net {
class Client;
struct Player;
}  // namespace net

namespace game::hole_results {

struct Result {
  std::string text;  // the score row's text for the hole
  int levelScore = 0;
};

std::string key(int hole);  // "hole 1" .. "hole 23"
// This client's result for `hole` (1 to 23), sent to the room once.
void publish(net::Client& client, int hole, const Result& result);
// A player's agreed result for `hole`, when it has one.
std::optional<Result> read(const net::Player& player, int hole);

}  // namespace game::hole_results

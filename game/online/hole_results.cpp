// The agreed hole results; see hole_results.h.
#include "game/online/hole_results.h"

#include <charconv>

#include "net/client/client.h"

namespace game::hole_results {

std::string key(int hole) { return "hole " + std::to_string(hole); }

void publish(net::Client& client, int hole, const Result& result) {
  if (!client.inRoom()) return;
  // For example, level score 166 with its row text gives "166|166 \n 3 \n 12s".
  const std::string value = std::to_string(result.levelScore) + "|" + result.text;
  // A result the room already holds is not sent again, so repeated calls cost no traffic; a
  // changed one is sent.
  if (const net::Player* me = client.localPlayer();
      me && net::get<std::string>(me->properties, key(hole), std::string()) == value)
    return;
  client.setPlayerProperties(client.localPlayerId(), {{key(hole), net::Value(value)}});
}

std::optional<Result> read(const net::Player& player, int hole) {
  const std::string value = net::get<std::string>(player.properties, key(hole), std::string());
  // The first bar divides the value, so the text may hold bars of its own.
  const std::size_t bar = value.find('|');
  if (bar == std::string::npos) return std::nullopt;
  Result result;
  const auto [end, error] = std::from_chars(value.data(), value.data() + bar, result.levelScore);
  // The score must fill the whole part before the bar: "12x|", "|" and "-5|" all give no result.
  if (error != std::errc() || end != value.data() + bar || result.levelScore < 0) return std::nullopt;
  result.text = value.substr(bar + 1);
  return result;
}

}  // namespace game::hole_results

// What online play takes from other players only after checking it against this game: a scene
// load the master client asks for must name a scene of the build, and the starting slot a
// player's "spawn" property names must be one of the hole's. Remote calls are checked by the
// client library against net/protocol/call_rules.h before they reach the game.
#pragma once

#include <cstddef>

namespace engine {
class Runtime;
}
namespace net {
class Client;
}

namespace game {

// True when `sceneIndex` is a scene of the build; otherwise logs it (once per index) and the
// load is to be ignored.
bool isSceneOfTheBuild(const engine::Runtime& runtime, int sceneIndex);

// The local player's starting slot among `spawnCount` spawn points: its "spawn" property when
// that names one, else (logged) its place in the room's player list, so that a slot set out of
// range by someone else never leaves this player without a ball. -1 when there is no slot.
int spawnSlotOfLocalPlayer(const net::Client& client, std::size_t spawnCount);

}  // namespace game

// Checks on what other players ask of this game; see online_checks.h.
#include "game/online/online_checks.h"

#include <set>
#include <string>

#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "net/client/client.h"

namespace game {

// Valid indices run from 0 to sceneCount() - 1. On false, OnlineMatch::onLoadScene() stays in the
// current scene and reports that one as loaded.
bool isSceneOfTheBuild(const engine::Runtime& runtime, int sceneIndex) {
  if (sceneIndex >= 0 && sceneIndex < runtime.sceneCount()) return true;
  // Kept for the whole run, so a bad index asked for repeatedly is logged once.
  static std::set<int> logged;
  if (logged.insert(sceneIndex).second)
    engine::Log::info("Online: ignored a load of scene " + std::to_string(sceneIndex) + ": the build has " +
                      std::to_string(runtime.sceneCount()) + " scenes");
  return false;
}

int spawnSlotOfLocalPlayer(const net::Client& client, std::size_t spawnCount) {
  const net::Player* local = client.localPlayer();
  if (local == nullptr || spawnCount == 0) return -1;
  // The default of -1 sends a missing property down the same fallback as an out-of-range one.
  const int spawn = net::get<std::int32_t>(local->properties, "spawn", std::int32_t{-1});
  if (spawn >= 0 && static_cast<std::size_t>(spawn) < spawnCount) return spawn;
  int place = 0;
  if (const net::RoomInfo* room = client.room())
    for (std::size_t i = 0; i < room->players.size(); ++i)
      if (room->players[i].id == local->id) place = static_cast<int>(i);
  // The remainder keeps the slot in range: place 1 of 4 spawn points gives slot 1, but with a
  // single spawn point 1 % 1 gives slot 0. The early return for a zero count keeps this from
  // dividing by zero.
  const int slot = static_cast<int>(static_cast<std::size_t>(place) % spawnCount);
  engine::Log::info("Online: this player's starting slot " + std::to_string(spawn) + " is not one of the hole's " +
                    std::to_string(spawnCount) + "; taking slot " + std::to_string(slot));
  return slot;
}

}  // namespace game

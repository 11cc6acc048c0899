// The tag table; see layers.h.
#include "engine/core/layers.h"

#include <algorithm>

namespace engine {
namespace {

// The size must match the number of names: with 17 here and 16 names, the spare entry would be
// empty and isKnownTag would accept an empty tag.
constexpr std::array<std::string_view, 16> TAGS = {
    "Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController",
    "Hole", "Game", "Water", "Hill", "Wall", "Ground", "SpawnPoint", "Music", "Canvas",
};

}  // namespace

bool isKnownTag(std::string_view tag) {
  return std::find(TAGS.begin(), TAGS.end(), tag) != TAGS.end();
}

}  // namespace engine

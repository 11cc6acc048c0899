// The project's tables of layer and tag names.
//
// Layers are indices 0..31 with fixed names (scene files name them; physics ray casts and
// collision filtering take masks of them). Tags are names from a fixed table; a scene file
// that uses a name outside the tables is a content error.
#pragma once

#include <string>
#include <string_view>

namespace engine {

constexpr int LAYER_COUNT = 32;

// -1 when `name` is no layer.
int layerFromName(std::string_view name);
// "" for an unnamed index.
std::string_view layerName(int layer);
// A mask with the bits of the named layers; unknown names add nothing.
unsigned layerMask(std::initializer_list<std::string_view> names);

bool isKnownTag(std::string_view tag);

}  // namespace engine

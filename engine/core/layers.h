// What a layer and a tag are, and the table that names them.
//
// A layer is an index 0..31: physics filters ray casts with masks of layers and decides per
// pair of layers whether two colliders touch. A tag is a name from a fixed set. Both are named
// in scene files, and the names belong to the application: it declares one LayerTable with the
// names of its layers and tags and installs it (installLayerTable) before loading scenes; a file
// that names a layer or tag outside the installed table is a content error.
//
// The engine names only what it gives a meaning of its own to: layer 0 "Default" (where every
// object starts), layer 2 "Ignore Raycast" (left out of ray casts unless asked for), the tag
// "Untagged" (every object's tag until set) and the tag "MainCamera" (which camera is the main
// one). Every table keeps the two layers at their indices; the two tags are known to every
// table without being listed.
//
// The table type is header only so that the physics layer shares it without depending on the
// scene model.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace engine {

inline constexpr int MAX_LAYERS = 32;

inline constexpr int DEFAULT_LAYER = 0;
inline constexpr int IGNORE_RAYCAST_LAYER = 2;
inline constexpr std::string_view DEFAULT_LAYER_NAME = "Default";
inline constexpr std::string_view IGNORE_RAYCAST_LAYER_NAME = "Ignore Raycast";
inline constexpr std::string_view UNTAGGED = "Untagged";
inline constexpr std::string_view MAIN_CAMERA_TAG = "MainCamera";

// The bit of one layer in a layer mask.
constexpr std::uint32_t layerBit(int layer) { return 1u << static_cast<unsigned>(layer); }

struct LayerTable {
  std::array<std::string_view, MAX_LAYERS> layers{};  // "" for a slot without a name
  std::span<const std::string_view> tags;              // beside "Untagged" and "MainCamera"

  // The layer index of `name` (exact, case-sensitive), or -1 when there is no such layer.
  constexpr int layerIndex(std::string_view name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i] == name) return static_cast<int>(i);
    return -1;
  }

  // The name of a layer; empty for unnamed slots and indices outside 0..31.
  constexpr std::string_view layerName(int index) const {
    if (index < 0 || index >= MAX_LAYERS) return {};
    return layers[static_cast<std::size_t>(index)];
  }

  // The mask with the bit of each named layer; unknown names add nothing.
  constexpr std::uint32_t layerMask(std::initializer_list<std::string_view> names) const {
    std::uint32_t mask = 0;
    for (std::string_view name : names)
      if (const int index = layerIndex(name); index >= 0) mask |= layerBit(index);
    return mask;
  }

  constexpr bool isKnownTag(std::string_view tag) const {
    return tag == UNTAGGED || tag == MAIN_CAMERA_TAG || std::find(tags.begin(), tags.end(), tag) != tags.end();
  }

  // Whether the engine's own layers stand at their places.
  constexpr bool keepsEngineLayers() const {
    return layerName(DEFAULT_LAYER) == DEFAULT_LAYER_NAME && layerName(IGNORE_RAYCAST_LAYER) == IGNORE_RAYCAST_LAYER_NAME;
  }
};

// The table with the engine's own names alone; installed until the application installs its own.
inline constexpr LayerTable ENGINE_LAYERS = [] {
  LayerTable table;
  table.layers[DEFAULT_LAYER] = DEFAULT_LAYER_NAME;
  table.layers[IGNORE_RAYCAST_LAYER] = IGNORE_RAYCAST_LAYER_NAME;
  return table;
}();

// The installed table, which scene files are read with.
const LayerTable& layerTable();

// Installs `table` (which must outlive its use: a constant of the application) and returns the
// one it replaces. A table that moves or renames one of the engine's own layers is a
// programmer error and is not installed.
const LayerTable& installLayerTable(const LayerTable& table);

// The installed table's lookups.
inline int layerIndex(std::string_view name) { return layerTable().layerIndex(name); }
inline std::string_view layerName(int index) { return layerTable().layerName(index); }
inline bool isKnownTag(std::string_view tag) { return layerTable().isKnownTag(tag); }

// Installs a table while it lives and puts the one before back when it goes (tests).
class LayerTableScope {
 public:
  explicit LayerTableScope(const LayerTable& table) : m_previous(installLayerTable(table)) {}
  ~LayerTableScope() { installLayerTable(m_previous); }
  LayerTableScope(const LayerTableScope&) = delete;
  LayerTableScope& operator=(const LayerTableScope&) = delete;

 private:
  const LayerTable& m_previous;
};

}  // namespace engine

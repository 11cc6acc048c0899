// The installed layer table; see layers.h.
#include "engine/core/layers.h"

#include "engine/log/api_misuse.h"

namespace engine {
namespace {

// Constant-initialised, so a table installed from another file's static initialiser is kept.
constinit const LayerTable* installed = &ENGINE_LAYERS;

}  // namespace

const LayerTable& layerTable() { return *installed; }

const LayerTable& installLayerTable(const LayerTable& table) {
  const LayerTable& previous = *installed;
  if (!table.keepsEngineLayers()) {
    apiMisuse("installLayerTable: layer 0 must be named \"Default\" and layer 2 \"Ignore Raycast\"; "
              "give the application's layers the other slots");
    return previous;
  }
  installed = &table;
  return previous;
}

}  // namespace engine

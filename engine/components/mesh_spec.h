// A mesh described in content and built in code: the shape a MeshRenderer draws and a
// MeshCollider collides with.
//
// In files: { "kind": "box", "size": [1, 1, 1] }; kinds and their keys (all optional):
//   box      size                         sphere   radius, segments, rings
//   cylinder radius, height, segments     wedge    size       ramp   size
//   plate    size [x, z], thickness, hole [x, z], holeRadius, uvScale (fairway with a cup hole)
//   cup      radius, depth, wall          flag     poleHeight, clothSize [x, y]
//   quad     size [x, z]
//   arrow    size (x: shaft width, z: length; a flat decal pointing +Z, as the aim arrow)
//   ring     radius (inner), wall (width), segments (a flat ring, as the cup's rim)
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/field_codecs.h"
#include "engine/render/mesh.h"

namespace engine {

struct MeshSpec {
  enum class Kind { None, Box, Sphere, Cylinder, Wedge, Ramp, Plate, Cup, Flag, Quad, Arrow, Ring };
  Kind kind = Kind::None;
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 1.0f;
  int segments = 32;
  int rings = 16;
  float thickness = 0.2f;
  glm::vec2 hole{0.0f, 0.0f};
  float holeRadius = 0.2f;
  float depth = 0.3f;
  float wall = 0.02f;
  float uvScale = 1.0f;
  float poleHeight = 1.6f;
  glm::vec2 clothSize{0.5f, 0.32f};

  bool empty() const { return kind == Kind::None; }
  MeshData build() const;
  // A key that is equal for specs that build the same mesh (meshes are shared by it).
  std::string cacheKey() const;
};

template <>
struct FieldCodec<MeshSpec> {
  static void read(const nlohmann::json& value, MeshSpec& out, FieldContext& context);
};

}  // namespace engine

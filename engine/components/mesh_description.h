// A mesh described in content and built in code: the shape a MeshRenderer draws and a
// MeshCollider collides with.
//
// In files: { "kind": "box", "size": [1, 1, 1] }. The engine's kinds and their keys (all
// optional):
//   box      size                         sphere   radius, segments, rings
//   cylinder radius, height, segments     wedge    size       ramp   size
//   cone     radius, height, segments (faceted side, apex up)
//   quad     size [x, z]
//   arrow    size (x: shaft width, z: length; a flat decal pointing +Z)
//   ring     radius (inner), wall (width), segments (a flat ring)
// An application adds kinds of its own (addMeshKind), each read from its own keys and built by
// its own code; a file that names a kind nobody added is a content error.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/field_codecs.h"
#include "engine/render/mesh.h"

namespace engine {

// A mesh of a kind the application added, as read from a file.
class AddedMesh {
 public:
  virtual ~AddedMesh() = default;
  virtual MeshData build() const = 0;
  // Equal for shapes of the kind that build the same mesh.
  virtual std::string cacheKey() const = 0;
};

// Reads a mesh of an added kind from its object in the file ("kind" included); reports a bad
// or unknown key through `context`.
using AddedMeshReader =
    std::function<std::shared_ptr<const AddedMesh>(const nlohmann::json& mesh, FieldContext& context)>;

// Adds the kind `name` for content; returns true, so that a static initialiser can call it. A
// name the engine or an earlier call took, or an empty reader, is a programmer error, and the
// kind is not added.
bool addMeshKind(const std::string& name, AddedMeshReader reader);

struct MeshDescription {
  enum class Kind { None, Box, Sphere, Cylinder, Cone, Wedge, Ramp, Quad, Arrow, Ring, Added };
  Kind kind = Kind::None;
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 1.0f;
  int segments = 32;
  int rings = 16;
  float wall = 0.02f;
  std::string addedKind;                    // the name of an added kind (Kind::Added)
  std::shared_ptr<const AddedMesh> shape;   // and its mesh

  bool empty() const { return kind == Kind::None; }
  MeshData build() const;
  // A key that is equal for descriptions that build the same mesh (meshes are shared by it).
  std::string cacheKey() const;
};

template <>
struct FieldCodec<MeshDescription> {
  static void read(const nlohmann::json& value, MeshDescription& out, FieldContext& context);
};

}  // namespace engine

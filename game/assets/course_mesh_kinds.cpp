// The course's shapes as mesh kinds scene files name: "plate", "cup" and "flag".
//
//   plate  size [x, z], thickness, hole [x, z], holeRadius, uvScale (a fairway with a cup hole)
//   cup    radius, depth, wall, segments
//   flag   poleHeight, clothSize [x, y]
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/components/mesh_spec.h"
#include "game/assets/course_meshes.h"

namespace game {
namespace {

using engine::FieldCodec;
using engine::FieldContext;
using nlohmann::json;

std::string numbers(std::initializer_list<double> values) {
  std::string key;
  char buffer[32];
  for (double value : values) {
    std::snprintf(buffer, sizeof buffer, "%g,", value);
    key += buffer;
  }
  return key;
}

// Reads every key of `mesh` but "kind" with `readKey`, which returns false for a key it does
// not know.
void readKeys(const json& mesh, FieldContext& context, const std::function<bool(const std::string&, const json&)>& readKey) {
  for (const auto& [key, item] : mesh.items())
    if (key != "kind" && !readKey(key, item)) context.fail("unknown mesh key '" + key + "'");
}

void requirePositive(bool positive, FieldContext& context) {
  if (!positive) context.fail("mesh sizes must be positive");
}

class PlateShape : public engine::AddedMesh {
 public:
  explicit PlateShape(const meshes::PlateSpec& spec) : m_spec(spec) {}
  engine::MeshData build() const override { return meshes::fairwayPlate(m_spec); }
  std::string cacheKey() const override {
    return numbers({m_spec.size.x, m_spec.size.y, m_spec.thickness, m_spec.holeCentre.x, m_spec.holeCentre.y,
                    m_spec.holeRadius, static_cast<double>(m_spec.holeSegments), m_spec.uvScale});
  }

 private:
  meshes::PlateSpec m_spec;
};

std::shared_ptr<const engine::AddedMesh> readPlate(const json& mesh, FieldContext& context) {
  meshes::PlateSpec spec;
  glm::vec3 size(1.0f);
  spec.thickness = 0.2f;
  spec.holeCentre = {0.0f, 0.0f};
  spec.holeRadius = 0.2f;
  spec.uvScale = 1.0f;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "size") {
      if (item.is_array() && item.size() == 2) {
        glm::vec2 flat(1.0f);
        FieldCodec<glm::vec2>::read(item, flat, context);
        size = glm::vec3(flat.x, 1.0f, flat.y);
      } else {
        FieldCodec<glm::vec3>::read(item, size, context);
      }
    } else if (key == "thickness") FieldCodec<float>::read(item, spec.thickness, context);
    else if (key == "hole") FieldCodec<glm::vec2>::read(item, spec.holeCentre, context);
    else if (key == "holeRadius") FieldCodec<float>::read(item, spec.holeRadius, context);
    else if (key == "uvScale") FieldCodec<float>::read(item, spec.uvScale, context);
    else return false;
    return true;
  });
  requirePositive(!glm::any(glm::lessThanEqual(size, glm::vec3(0.0f))), context);
  spec.size = {size.x, size.z};
  return std::make_shared<PlateShape>(spec);
}

class CupShape : public engine::AddedMesh {
 public:
  CupShape(float radius, float depth, float wall, int segments)
      : m_radius(radius), m_depth(depth), m_wall(wall), m_segments(segments) {}
  engine::MeshData build() const override { return meshes::cup(m_radius, m_depth, m_wall, m_segments); }
  std::string cacheKey() const override { return numbers({m_radius, m_depth, m_wall, static_cast<double>(m_segments)}); }

 private:
  float m_radius, m_depth, m_wall;
  int m_segments;
};

std::shared_ptr<const engine::AddedMesh> readCup(const json& mesh, FieldContext& context) {
  float radius = 0.5f, depth = 0.3f, wall = 0.02f;
  int segments = 32;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "radius") FieldCodec<float>::read(item, radius, context);
    else if (key == "depth") FieldCodec<float>::read(item, depth, context);
    else if (key == "wall") FieldCodec<float>::read(item, wall, context);
    else if (key == "segments") FieldCodec<int>::read(item, segments, context);
    else return false;
    return true;
  });
  if (segments < 3) context.fail("a mesh needs segments >= 3 and rings >= 2");
  requirePositive(radius > 0.0f, context);
  return std::make_shared<CupShape>(radius, depth, wall, segments);
}

class FlagShape : public engine::AddedMesh {
 public:
  explicit FlagShape(const meshes::FlagSpec& spec) : m_spec(spec) {}
  engine::MeshData build() const override { return meshes::flag(m_spec); }
  std::string cacheKey() const override { return numbers({m_spec.poleHeight, m_spec.clothSize.x, m_spec.clothSize.y}); }

 private:
  meshes::FlagSpec m_spec;
};

std::shared_ptr<const engine::AddedMesh> readFlag(const json& mesh, FieldContext& context) {
  meshes::FlagSpec spec;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "poleHeight") FieldCodec<float>::read(item, spec.poleHeight, context);
    else if (key == "clothSize") FieldCodec<glm::vec2>::read(item, spec.clothSize, context);
    else return false;
    return true;
  });
  return std::make_shared<FlagShape>(spec);
}

[[maybe_unused]] const bool added = engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[0]), readPlate) &&
                                    engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[1]), readCup) &&
                                    engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[2]), readFlag);

}  // namespace
}  // namespace game

// The course's shapes as mesh kinds scene files name: "plate", "cup", "flag" and "bumper".
//
//   plate   size [x, z], thickness, hole [x, z], holeRadius, uvScale (a fairway with a cup hole)
//   cup     radius, depth, wall, segments
//   flag    poleHeight, clothSize [x, y]
//   bumper  radius, height, segments (a post with a domed top)
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/components/mesh_description.h"
#include "game/assets/course_meshes.h"

namespace game {
namespace {

using engine::FieldCodec;
using engine::FieldContext;
using nlohmann::json;

// Joins the values into one string, each ended by a comma, so neighbours can't run together: 1, 23
// gives "1,23," and 12, 3 gives "12,3,". A cup of 0.5, 0.3, 0.02 and 32 segments gives
// "0.5,0.3,0.02,32,". The order of the values is part of the key.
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
  // The && keeps "kind" from ever reaching readKey, so the readers need no case for it. Keys
  // missing from the scene file cause no call at all, which is why each reader sets its defaults
  // first.
  for (const auto& [key, item] : mesh.items())
    if (key != "kind" && !readKey(key, item)) context.fail("unknown mesh key '" + key + "'");
}

// Takes the outcome of a comparison, not a size: the caller decides which values must be above
// zero.
void requirePositive(bool positive, FieldContext& context) {
  if (!positive) context.fail("mesh sizes must be positive");
}

// Keeps its own copy of the parameters, so build() doesn't depend on the locals of readPlate.
class PlateMesh : public engine::AddedMesh {
 public:
  explicit PlateMesh(const meshes::PlateParams& params) : m_params(params) {}
  engine::MeshData build() const override { return meshes::fairwayPlate(m_params); }
  std::string cacheKey() const override {
    // Every field that fairwayPlate reads is in the key, holeSegments too, though no scene key
    // sets it. The cast is needed because an int variable may not narrow to double inside braces.
    return numbers({m_params.size.x, m_params.size.y, m_params.thickness, m_params.holeCentre.x, m_params.holeCentre.y,
                    m_params.holeRadius, static_cast<double>(m_params.holeSegments), m_params.uvScale});
  }

 private:
  meshes::PlateParams m_params;
};

std::shared_ptr<const engine::AddedMesh> readPlate(const json& mesh, FieldContext& context) {
  meshes::PlateParams params;
  glm::vec3 size(1.0f);
  params.thickness = 0.2f;
  // Replaces the struct's default centre of (0, 3), which lies outside the default 1 by 1 plate
  // and would be clamped to z = 0.25, near its edge.
  params.holeCentre = {0.0f, 0.0f};
  params.holeRadius = 0.2f;
  params.uvScale = 1.0f;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "size") {
      // Two numbers are taken as x and z: [4, 10] becomes (4, 1, 10) here and params.size (4, 10)
      // below. The middle 1 only lets the positive check pass. Any other form is read as a vec3.
      if (item.is_array() && item.size() == 2) {
        glm::vec2 flat(1.0f);
        FieldCodec<glm::vec2>::read(item, flat, context);
        size = glm::vec3(flat.x, 1.0f, flat.y);
      } else {
        FieldCodec<glm::vec3>::read(item, size, context);
      }
    } else if (key == "thickness") FieldCodec<float>::read(item, params.thickness, context);
    else if (key == "hole") FieldCodec<glm::vec2>::read(item, params.holeCentre, context);
    else if (key == "holeRadius") FieldCodec<float>::read(item, params.holeRadius, context);
    else if (key == "uvScale") FieldCodec<float>::read(item, params.uvScale, context);
    else return false;
    return true;
  });
  // Runs after all keys are read and tests all three components, so a middle number given in the
  // scene must be positive too, although only x and z reach the plate.
  requirePositive(!glm::any(glm::lessThanEqual(size, glm::vec3(0.0f))), context);
  params.size = {size.x, size.z};
  return std::make_shared<PlateMesh>(params);
}

class CupMesh : public engine::AddedMesh {
 public:
  CupMesh(float radius, float depth, float wall, int segments)
      : m_radius(radius), m_depth(depth), m_wall(wall), m_segments(segments) {}
  engine::MeshData build() const override { return meshes::cup(m_radius, m_depth, m_wall, m_segments); }
  std::string cacheKey() const override { return numbers({m_radius, m_depth, m_wall, static_cast<double>(m_segments)}); }

 private:
  float m_radius, m_depth, m_wall;
  int m_segments;
};

std::shared_ptr<const engine::AddedMesh> readCup(const json& mesh, FieldContext& context) {
  // These are the defaults for scene files. All four values are passed on to meshes::cup, so the
  // defaults in its declaration play no part here.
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
  // Counts from 3 to 7 pass this check, but meshes::cup raises them to 8 when it builds.
  if (segments < 3) context.fail("a mesh needs segments >= 3 and rings >= 2");
  requirePositive(radius > 0.0f, context);
  return std::make_shared<CupMesh>(radius, depth, wall, segments);
}

class FlagMesh : public engine::AddedMesh {
 public:
  explicit FlagMesh(const meshes::FlagParams& params) : m_params(params) {}
  engine::MeshData build() const override { return meshes::flag(m_params); }
  std::string cacheKey() const override {
    // Holds just the values readFlag can change; the pole radius, cloth thickness and wave keep
    // their FlagParams defaults in every flag made here.
    return numbers({m_params.poleHeight, m_params.clothSize.x, m_params.clothSize.y});
  }

 private:
  meshes::FlagParams m_params;
};

std::shared_ptr<const engine::AddedMesh> readFlag(const json& mesh, FieldContext& context) {
  meshes::FlagParams params;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "poleHeight") FieldCodec<float>::read(item, params.poleHeight, context);
    else if (key == "clothSize") FieldCodec<glm::vec2>::read(item, params.clothSize, context);
    else return false;
    return true;
  });
  return std::make_shared<FlagMesh>(params);
}

class BumperMesh : public engine::AddedMesh {
 public:
  explicit BumperMesh(const meshes::BumperParams& params) : m_params(params) {}
  engine::MeshData build() const override { return meshes::bumper(m_params); }
  std::string cacheKey() const override {
    return numbers({m_params.radius, m_params.height, static_cast<double>(m_params.segments)});
  }

 private:
  meshes::BumperParams m_params;
};

std::shared_ptr<const engine::AddedMesh> readBumper(const json& mesh, FieldContext& context) {
  meshes::BumperParams params;
  readKeys(mesh, context, [&](const std::string& key, const json& item) {
    if (key == "radius") FieldCodec<float>::read(item, params.radius, context);
    else if (key == "height") FieldCodec<float>::read(item, params.height, context);
    else if (key == "segments") FieldCodec<int>::read(item, params.segments, context);
    else return false;
    return true;
  });
  // The same lower limit that meshes::bumper applies, so an accepted count is built as given.
  if (params.segments < 8) context.fail("a bumper needs segments >= 8");
  requirePositive(params.radius > 0.0f, context);
  // The dome takes up one radius of the height and the straight post gets the rest: 0.3 - 0.2 =
  // 0.1 by default. A scene that sets only radius 0.5 fails here, as the height is still 0.3.
  if (params.height < params.radius) context.fail("a bumper's height must be at least its radius");
  return std::make_shared<BumperMesh>(params);
}

// Initialising this constant is what registers the readers; its value is not used. Names and
// readers are paired by index, so reordering COURSE_MESH_KINDS means reordering these calls. A
// call that returns false stops the ones after it.
[[maybe_unused]] const bool added = engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[0]), readPlate) &&
                                    engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[1]), readCup) &&
                                    engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[2]), readFlag) &&
                                    engine::addMeshKind(std::string(meshes::COURSE_MESH_KINDS[3]), readBumper);

}  // namespace
}  // namespace game

// The course's own meshes: the fairway plate, the cup and the flag are closed, outward-wound
// surfaces of the expected extent and volume, the plate's hole and the cup's mouth really are
// open, and scene files name them as mesh kinds with their keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/components/mesh_description.h"
#include "engine/log/api_misuse.h"
#include "game/assets/course_meshes.h"
#include "tests/engine/render/mesh_checks.h"

namespace game {
namespace {

using namespace engine::mesh_checks;
using engine::Bounds;
using engine::MeshData;

const MeshCase COURSE_MESH_CASES[] = {
    {"fairway plate",
     [] {
       meshes::PlateParams description;
       description.size = {4, 10};
       description.thickness = 0.2f;
       // The hole's centre is given in x and z. Here it spans z from 2.75 to 3.25, well inside the
       // plate's edge at 5, so the full circle, PI * 0.25 * 0.25, comes off the plate's area of
       // 40.
       description.holeCentre = {0.5f, 3.0f};
       description.holeRadius = 0.25f;
       return meshes::fairwayPlate(description);
     },
     {{-2, -0.2f, -5}, {2, 0, 5}}, (40.0f - PI * 0.0625f) * 0.2f, 0.002f},
    {"plate with centred hole", [] { return meshes::fairwayPlate({{3, 3}, 0.1f, {0, 0}, 0.5f, 16, 1}); },
     {{-1.5f, -0.1f, -1.5f}, {1.5f, 0, 1.5f}}, (9.0f - PI * 0.25f) * 0.1f, 0.01f},
    {"cup", [] { return meshes::cup(0.2f, 0.3f, 0.02f, 48); }, {{-0.22f, -0.32f, -0.22f}, {0.22f, 0, 0.22f}},
     PI * (0.22f * 0.22f * 0.32f - 0.04f * 0.3f), 0.01f},
    {"flag pole", [] { return meshes::flagPole({}); }, {{-0.02f, 0, -0.02f}, {0.02f, 1.6f, 0.02f}},
     PI * 0.0004f * 1.6f, 0.03f},
    {"bumper", [] { return meshes::bumper({0.2f, 0.3f, 32}); }, {{-0.2f, 0, -0.2f}, {0.2f, 0.3f, 0.2f}},
     PI * (0.04f * 0.1f + 2.0f / 3.0f * 0.008f), 0.03f},
    {"bumper all dome", [] { return meshes::bumper({0.25f, 0.25f, 16}); }, {{-0.25f, 0, -0.25f}, {0.25f, 0.25f, 0.25f}},
     PI * 2.0f / 3.0f * 0.015625f, 0.08f},  // coarse: 16 sides, 4 rings
};

INSTANTIATE_TEST_SUITE_P(CourseBuilders, MeshKinds, ::testing::ValuesIn(COURSE_MESH_CASES),
                         [](const ::testing::TestParamInfo<MeshCase>& param) {
                           // GoogleTest allows only letters, digits and underscores in a test
                           // name, so "flag pole" becomes "flag_pole".
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST(MeshBuilders, FlagClothIsClosedAndHangsFromThePoleTop) {
  meshes::FlagParams description;
  // The parameters stay at their defaults and the expected extents are computed from them, so
  // changing a default does not break this test.
  const MeshData cloth = meshes::flagCloth(description);
  EXPECT_TRUE(isClosedAndConsistent(cloth));
  EXPECT_GT(signedVolume(cloth), 0.0f);
  const Bounds b = cloth.bounds();
  EXPECT_NEAR(b.max.y, description.poleHeight, 1e-4f);
  EXPECT_NEAR(b.min.y, description.poleHeight - description.clothSize.y, 1e-4f);
  EXPECT_NEAR(b.max.x - b.min.x, description.clothSize.x, 0.02f);
  const MeshData whole = meshes::flag(description);
  // The whole flag is the cloth and the pole put together. Comparing index counts shows that no
  // triangle was lost or added, even if vertices were shared.
  EXPECT_EQ(whole.indices.size(), cloth.indices.size() + meshes::flagPole(description).indices.size());
}

TEST(MeshBuilders, PlateHoleIsOpenAndTheRestIsSolid) {
  meshes::PlateParams description;
  description.size = {4, 10};
  description.holeCentre = {-0.5f, 2.0f};
  description.holeRadius = 0.3f;
  const MeshData plate = meshes::fairwayPlate(description);
  // The points are given as x and z, at 0, 0.25 and 0.4 from the hole's centre, against a radius
  // of 0.3. A vertical line through solid plate meets two surfaces, and one through the hole meets
  // none.
  EXPECT_EQ(crossings(plate, -0.5f, 2.0f), 0);   // centre of the hole
  EXPECT_EQ(crossings(plate, -0.5f, 2.25f), 0);  // still inside the hole
  EXPECT_EQ(crossings(plate, -0.5f, 2.4f), 2);   // just outside: top and bottom
  EXPECT_EQ(crossings(plate, 1.3f, -4.1f), 2);   // far corner region
}

TEST(MeshBuilders, PlateClampsAHoleThatWouldNotFit) {
  meshes::PlateParams description;
  description.size = {2, 2};
  // The plate reaches only from -1 to 1, so this centre lies outside it, and a radius of 3 is
  // wider than the plate itself. The builder has to adjust the hole and keep the plate's size, as
  // the bounds below check.
  description.holeCentre = {5, 5};
  description.holeRadius = 3;
  const MeshData plate = meshes::fairwayPlate(description);
  EXPECT_TRUE(isClosedAndConsistent(plate));
  EXPECT_GT(signedVolume(plate), 0.0f);
  const Bounds b = plate.bounds();
  EXPECT_NEAR(b.size().x, 2.0f, 1e-4f);
  EXPECT_NEAR(b.size().z, 2.0f, 1e-4f);
}

TEST(MeshBuilders, CupIsOpenAtTheTopOnTheInside) {
  const MeshData cup = meshes::cup(0.2f, 0.3f, 0.02f, 32);
  // Down the axis the first surface is the floor, not a lid: the mouth is open.
  const std::vector<float> axis = hitHeights(cup, 0.013f, 0.007f);
  // A lid would add a hit at height 0 and change the count. The hits come highest first: the inner
  // floor at -0.3, then the underside 0.02 lower. The count is asserted so that the indexing below
  // stays in range.
  ASSERT_EQ(axis.size(), 2u);
  EXPECT_NEAR(axis[0], -0.3f, 1e-5f);
  EXPECT_NEAR(axis[1], -0.32f, 1e-5f);
  // Through the wall: the rim at ground level, then the underside.
  const std::vector<float> wall = hitHeights(cup, 0.21f, 0.003f);
  // At x = 0.21 the line runs inside the wall, between the inner radius 0.2 and the outer 0.22.
  ASSERT_EQ(wall.size(), 2u);
  EXPECT_NEAR(wall[0], 0.0f, 1e-5f);
}

// Reads a mesh as a scene file's field would, failing with the problem as the message.
class MeshFieldContext : public engine::FieldContext {
 public:
  // Throwing ends the read at the first problem, and the tests below look for its text in the
  // exception.
  [[noreturn]] void fail(const std::string& problem) override { throw engine::ContentError(problem); }
  // References to objects are dropped, since a mesh is read here without a scene to find them in.
  void deferReference(std::string, std::function<void(engine::GameObject&, engine::FieldContext&)>) override {}
};

// The text must be well-formed JSON: a syntax error throws the JSON library's own exception, not a
// ContentError. Each call starts from a fresh description, so nothing carries over from an earlier
// read.
engine::MeshDescription readMesh(const char* text) {
  MeshFieldContext context;
  engine::MeshDescription description;
  engine::FieldCodec<engine::MeshDescription>::read(nlohmann::json::parse(text), description, context);
  return description;
}

// Exact comparison works because both meshes come from the same builders with equal parameters.
// The order of vertices counts too. Sizes are compared first, so the loop can index both lists.
bool sameMesh(const MeshData& a, const MeshData& b) {
  if (a.indices != b.indices || a.vertices.size() != b.vertices.size()) return false;
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    const engine::Vertex& u = a.vertices[i];
    const engine::Vertex& v = b.vertices[i];
    if (u.position != v.position || u.normal != v.normal || u.uv != v.uv) return false;
  }
  return true;
}

TEST(CourseMeshKinds, FilesNameTheCourseShapesWithTheirOwnKeysAndDefaults) {
  meshes::PlateParams plate;
  plate.size = {3.0f, 12.0f};
  plate.thickness = 0.3f;
  plate.holeCentre = {0.5f, 4.0f};
  plate.holeRadius = 0.11f;
  plate.uvScale = 1.5f;
  meshes::FlagParams flag;
  flag.poleHeight = 1.2f;
  flag.clothSize = {0.4f, 0.25f};
  // What a plate without keys should be: 1 by 1 with the hole in the middle, and the builder's own
  // defaults for the rest.
  meshes::PlateParams bare;
  bare.size = {1.0f, 1.0f};
  bare.holeCentre = {0.0f, 0.0f};
  const struct {
    const char* file;
    MeshData expected;
  } cases[] = {
      {R"({"kind": "plate", "size": [3, 12], "thickness": 0.3, "hole": [0.5, 4], "holeRadius": 0.11, "uvScale": 1.5})",
       meshes::fairwayPlate(plate)},
      {R"({"kind": "plate"})", meshes::fairwayPlate(bare)},
      {R"({"kind": "cup", "radius": 0.12, "depth": 0.25})", meshes::cup(0.12f, 0.25f, 0.02f, 32)},
      {R"({"kind": "flag", "poleHeight": 1.2, "clothSize": [0.4, 0.25]})", meshes::flag(flag)},
      {R"({"kind": "bumper", "radius": 0.15, "height": 0.4})", meshes::bumper({0.15f, 0.4f, 32})},
  };
  for (const auto& c : cases) {
    const engine::MeshDescription description = readMesh(c.file);
    // Every course shape reads as the same kind, Added, so the kind alone cannot tell a cup from a
    // flag; the cache key has to.
    EXPECT_EQ(description.kind, engine::MeshDescription::Kind::Added) << c.file;
    EXPECT_TRUE(sameMesh(description.build(), c.expected)) << c.file;
    // Reading the text a second time must give the same key, so the key depends on the content and
    // not on the description object.
    EXPECT_EQ(description.cacheKey(), readMesh(c.file).cacheKey()) << c.file;
  }
  EXPECT_NE(readMesh(R"({"kind": "cup", "radius": 0.12})").cacheKey(), readMesh(R"({"kind": "cup", "radius": 0.13})").cacheKey());
  EXPECT_NE(readMesh(R"({"kind": "cup"})").cacheKey(), readMesh(R"({"kind": "flag"})").cacheKey());
}

TEST(CourseMeshKinds, ABadKeyOrKindIsAContentErrorNamingIt) {
  // Keys belong to a kind: depth is valid for a cup but not for a plate or a box, and size for a
  // plate but not for a cup. A bumper may be exactly as high as its radius, as in the table above,
  // but not lower. The last message lists every known kind, so adding one means extending it here.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {R"({"kind": "plate", "depth": 0.2})", "unknown mesh key 'depth'"},
      {R"({"kind": "cup", "size": [1, 1]})", "unknown mesh key 'size'"},
      {R"({"kind": "cup", "radius": 0})", "mesh sizes must be positive"},
      {R"({"kind": "plate", "size": [0, 3]})", "mesh sizes must be positive"},
      {R"({"kind": "flag", "poleHeight": "tall"})", "expected a number"},
      {R"({"kind": "box", "depth": 0.3})", "unknown mesh key 'depth'"},
      {R"({"kind": "bumper", "radius": 0.3, "height": 0.2})", "a bumper's height must be at least its radius"},
      {R"({"kind": "lava"})", "unknown mesh kind 'lava' (known: box, sphere, cylinder, cone, wedge, ramp, quad, arrow, ring, bumper, cup, flag, plate)"},
  };
  for (const auto& c : cases) {
    try {
      readMesh(c.file);
      // Records the failure without leaving the loop, so the remaining cases are still read.
      ADD_FAILURE() << "read " << c.file;
    } catch (const engine::ContentError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message)) << c.file;
    }
  }
}

TEST(CourseMeshKinds, AKindAddedTwiceIsAProgrammerError) {
  std::vector<std::string> reported;
  // The list is declared before the scope, so it outlives the callback that writes to it.
  engine::ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
  // Both names are taken, and both readers return null. Had this one replaced the cup's reader,
  // the build at the end could not give the default cup.
  engine::addMeshKind("cup", [](const nlohmann::json&, engine::FieldContext&) { return nullptr; });
  engine::addMeshKind("box", [](const nlohmann::json&, engine::FieldContext&) { return nullptr; });
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_THAT(reported[0], ::testing::HasSubstr("addMeshKind: the mesh kind \"cup\""));
  EXPECT_EQ(readMesh(R"({"kind": "cup"})").build().indices, meshes::cup(0.5f, 0.3f, 0.02f, 32).indices)
      << "the first reader stays";
}

}  // namespace
}  // namespace game

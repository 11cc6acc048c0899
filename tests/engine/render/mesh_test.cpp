// The engine's mesh builders: every shape is a closed, outward-wound surface with unit normals
// and the expected extent and volume; the flat decals face up.
#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "tests/engine/render/mesh_checks.h"

namespace engine {
namespace {

using namespace mesh_checks;

// Runs the engine's solid builders through the shared MeshKinds checks by way of a table, then
// tests the flat shapes and the MeshData operations on their own. Quad, arrow and ring have open
// edges and no volume, so they cannot join the table. Each row gives the expected bounds, the
// exact volume of the ideal shape and a relative tolerance. Flat-sided shapes get 1e-4; round ones
// get 1 to 3 %, because their facets cut inside the curve: 48 sides give a cylinder about 0.3 %
// too little volume.
const MeshCase MESH_CASES[] = {
    {"box", [] { return meshes::box({2.0f, 1.0f, 0.5f}); }, {{-1, -0.5f, -0.25f}, {1, 0.5f, 0.25f}}, 1.0f, 1e-4f},
    {"sphere", [] { return meshes::sphere(0.5f, 32, 16); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
     4.0f / 3.0f * PI * 0.125f, 0.03f},
    {"cylinder", [] { return meshes::cylinder(0.5f, 2.0f, 48); }, {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}}, PI * 0.25f * 2.0f,
     0.01f},
    {"cone", [] { return meshes::cone(0.5f, 1.5f, 64); }, {{-0.5f, -0.75f, -0.5f}, {0.5f, 0.75f, 0.5f}},
     PI * 0.25f * 1.5f / 3.0f, 0.01f},
    {"wedge", [] { return meshes::wedge({2.0f, 1.0f, 3.0f}); }, {{-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}}, 0.5f * 2 * 3 * 1,
     1e-4f},
    {"ramp", [] { return meshes::ramp({1.0f, 0.5f, 2.0f}); }, {{-0.5f, -0.25f, -1}, {0.5f, 0.25f, 1}}, 0.5f * 1 * 0.5f * 2,
     1e-4f},
};

INSTANTIATE_TEST_SUITE_P(Builders, MeshKinds, ::testing::ValuesIn(MESH_CASES),
                         [](const ::testing::TestParamInfo<MeshCase>& param) {
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. Only spaces are replaced here, so a
                             // case name with a hyphen would still be refused.
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST(MeshBuilders, QuadFacesUpAndSpansItsSize) {
  const MeshData q = meshes::quad({2.0f, 3.0f});
  ASSERT_EQ(q.indices.size(), 6u);
  for (std::size_t t = 0; t < 6; t += 3) {
    const glm::vec3 a = q.vertices[q.indices[t]].position;
    const glm::vec3 b = q.vertices[q.indices[t + 1]].position;
    const glm::vec3 c = q.vertices[q.indices[t + 2]].position;
    // The cross product follows the index order, so this tests the winding and not the stored
    // normals.
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
  }
  EXPECT_NEAR(q.bounds().size().x, 2.0f, 1e-6f);
  EXPECT_NEAR(q.bounds().size().z, 3.0f, 1e-6f);
}

TEST(MeshBuilders, ArrowAndRingAreFlatDecalsFacingUp) {
  struct Case {
    const char* name;
    MeshData mesh;
    glm::vec3 size;
    float area;
  };
  // The arrow: a shaft 0.1 wide over 70 % of 2.0, a head 0.28 wide over the last 30 %.
  const float arrowArea = 0.1f * 1.4f + 0.5f * 0.28f * 0.6f;
  // Inner radius 0.2 plus width 0.05 gives outer radius 0.25, hence the extent of 0.5 and an area
  // of about 0.0707.
  const float ringArea = PI * (0.25f * 0.25f - 0.2f * 0.2f);
  const Case cases[] = {
      {"arrow", meshes::arrow({0.1f, 2.0f}), {0.28f, 0.0f, 2.0f}, arrowArea},
      {"ring", meshes::ring(0.2f, 0.05f, 64), {0.5f, 0.0f, 0.5f}, ringArea},
  };
  for (const Case& c : cases) {
    const MeshData& m = c.mesh;
    ASSERT_FALSE(m.indices.empty()) << c.name;
    float area = 0.0f;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const glm::vec3 a = m.vertices[m.indices[t]].position;
      const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
      const glm::vec3 d = m.vertices[m.indices[t + 2]].position;
      const glm::vec3 n = glm::cross(b - a, d - a);
      EXPECT_GT(n.y, 0.0f) << c.name << " triangle " << t / 3 << " faces down";
      // The cross product's length is twice the triangle's area. Summing the triangles also
      // exposes overlaps or gaps, which the bounds alone would miss.
      area += 0.5f * glm::length(n);
    }
    for (const Vertex& v : m.vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-6f) << c.name;
    EXPECT_NEAR(area, c.area, c.area * 0.01f) << c.name;
    EXPECT_NEAR(m.bounds().size().x, c.size.x, 1e-3f) << c.name;
    EXPECT_NEAR(m.bounds().size().y, 0.0f, 1e-6f) << c.name;
    EXPECT_NEAR(m.bounds().size().z, c.size.z, 1e-3f) << c.name;
  }
  // The arrow's origin is the middle of its length, not its tail: a length of 2 runs from z = -1
  // to 1.
  EXPECT_NEAR(meshes::arrow({0.1f, 2.0f}).bounds().centre().z, 0.0f, 1e-6f) << "the arrow is centred";
}

TEST(MeshData, AppendShiftsIndicesAndTranslateMoves) {
  MeshData a = meshes::box();
  const MeshData b = meshes::box();
  const std::size_t before = a.vertices.size();
  a.append(b);
  EXPECT_EQ(a.vertices.size(), 2 * before);
  // The appended indices must move up by the 24 vertices already there, or they would point at the
  // first box again.
  EXPECT_EQ(a.indices.back(), b.indices.back() + before);
  a.translate({10, 0, 0});
  // The default box starts at x = -0.5, so moving it by 10 gives 9.5.
  EXPECT_NEAR(a.bounds().min.x, 9.5f, 1e-6f);
  EXPECT_NEAR(a.bounds().centre().y, 0.0f, 1e-6f);
  // A mesh without vertices must report zero size.
  EXPECT_EQ(MeshData{}.bounds().size(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace engine

// The mesh builders: every shape is a closed, outward-wound surface with unit normals and the
// expected extent and volume; the plate's hole and the cup's mouth really are open.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/render/mesh.h"

namespace engine {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Positions welded on a fine grid, so split vertices (hard edges, uv seams) count as one.
using Key = std::tuple<long, long, long>;
// The grid step is 1e-4 units: 0.12341 and 0.12344 both become 1234 and count as one point. Mesh
// detail finer than that collapses, so keep test shapes well above this size.
Key keyOf(glm::vec3 p) {
  return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Every directed edge between welded positions appears exactly once and its reverse too.
::testing::AssertionResult isClosedAndConsistent(const MeshData& m) {
  std::map<Key, int> ids;
  auto id = [&](std::uint32_t v) {
    // emplace leaves an existing entry alone, so the map's size serves as the id only for a
    // position not seen before, and ids run 0, 1, 2 and so on.
    auto [it, inserted] = ids.emplace(keyOf(m.vertices[v].position), static_cast<int>(ids.size()));
    return it->second;
  };
  std::map<std::pair<int, int>, int> directed;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const int a = id(m.indices[t]), b = id(m.indices[t + 1]), c = id(m.indices[t + 2]);
    // With a == b the triangle would add a to c and c to a, edges that its neighbours already
    // supply, and a sound mesh would then fail the count check.
    if (a == b || b == c || a == c) continue;  // degenerate after welding (sphere poles)
    ++directed[{a, b}];
    ++directed[{b, c}];
    ++directed[{c, a}];
  }
  for (const auto& [edge, count] : directed) {
    // Two neighbours wound the same way both run along their shared edge in one direction, which
    // gives a count of 2. The reverse edge needs no count check here because the loop reaches it
    // as an entry of its own.
    if (count != 1) return ::testing::AssertionFailure() << "edge used " << count << " times the same way";
    auto reverse = directed.find({edge.second, edge.first});
    if (reverse == directed.end()) return ::testing::AssertionFailure() << "open edge (no opposite triangle)";
  }
  // A mesh without triangles has no edges and passes too, so callers need a separate check that
  // there is any geometry.
  return ::testing::AssertionSuccess();
}

// Signed volume by the divergence theorem; positive when triangles wind outward.
float signedVolume(const MeshData& m) {
  double v = 0.0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.indices[t]].position;
    const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    // Each term is six times the signed volume of the tetrahedron from the origin to the triangle.
    // On a closed mesh the parts outside the shape cancel, so the origin may lie anywhere. The sum
    // is kept in double to limit rounding over many small terms.
    v += static_cast<double>(glm::dot(a, glm::cross(b, c)));
  }
  return static_cast<float>(v / 6.0);
}

// The builder is stored as a callable, so each mesh is made inside its own test and not while the
// table is set up. Bounds are compared with a fixed tolerance, volume with one scaled by the
// volume itself.
struct MeshCase {
  const char* name;
  std::function<MeshData()> build;
  Bounds bounds;
  float volume;
  float volumeTolerance;  // relative
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// the struct's raw bytes.
void PrintTo(const MeshCase& c, std::ostream* out) { *out << c.name; }

class MeshKinds : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshKinds, IsClosedWoundOutwardWithUnitNormalsAndExpectedExtent) {
  const MeshCase& c = GetParam();
  const MeshData m = c.build();
  // These checks assert rather than expect, because everything below reads vertices through the
  // indices and would run past the array on a bad one.
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (const Vertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);

  EXPECT_TRUE(isClosedAndConsistent(m));

  // Each triangle's own normal agrees with the normals of its vertices.
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const Vertex& a = m.vertices[m.indices[t]];
    const Vertex& b = m.vertices[m.indices[t + 1]];
    const Vertex& d = m.vertices[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
    // A triangle with practically no area has no usable direction, so its winding cannot be
    // judged.
    if (glm::length(face) < 1e-9f) continue;
    EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << t / 3 << " winds inward";
  }

  const float volume = signedVolume(m);
  // Flat facets enclose less than the true curved surface, so round shapes get a wider margin: the
  // sphere's 0.5236 may be off by 3 %, about 0.016, while the box must match to 0.01 %.
  EXPECT_NEAR(volume, c.volume, c.volume * c.volumeTolerance);

  const Bounds b = m.bounds();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(b.min[axis], c.bounds.min[axis], 1e-3f) << "axis " << axis;
    EXPECT_NEAR(b.max[axis], c.bounds.max[axis], 1e-3f) << "axis " << axis;
  }
}

// Expected volumes come from plain geometry, not from the builders. The cup, for example, is an
// outer cylinder of radius 0.22 and height 0.32 minus a bore of radius 0.2 and depth 0.3, about
// 0.011. A plate's top lies at y = 0 and its thickness goes downwards.
const MeshCase MESH_CASES[] = {
    {"box", [] { return meshes::box({2.0f, 1.0f, 0.5f}); }, {{-1, -0.5f, -0.25f}, {1, 0.5f, 0.25f}}, 1.0f, 1e-4f},
    {"sphere", [] { return meshes::sphere(0.5f, 32, 16); }, {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
     4.0f / 3.0f * PI * 0.125f, 0.03f},
    {"cylinder", [] { return meshes::cylinder(0.5f, 2.0f, 48); }, {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}}, PI * 0.25f * 2.0f,
     0.01f},
    {"wedge", [] { return meshes::wedge({2.0f, 1.0f, 3.0f}); }, {{-1, -0.5f, -1.5f}, {1, 0.5f, 1.5f}}, 0.5f * 2 * 3 * 1,
     1e-4f},
    {"ramp", [] { return meshes::ramp({1.0f, 0.5f, 2.0f}); }, {{-0.5f, -0.25f, -1}, {0.5f, 0.25f, 1}}, 0.5f * 1 * 0.5f * 2,
     1e-4f},
    {"fairway plate",
     [] {
       // The slab is 40 by 0.2 and the hole takes away about 0.039, leaving 7.96. The tolerance of
       // 0.002 allows only 0.016, so a plate built without its hole would fail.
       meshes::PlateSpec description;
       description.size = {4, 10};
       description.thickness = 0.2f;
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
};

INSTANTIATE_TEST_SUITE_P(Builders, MeshKinds, ::testing::ValuesIn(MESH_CASES),
                         [](const ::testing::TestParamInfo<MeshCase>& param) {
                           std::string name = param.param.name;
                           // GoogleTest does not accept spaces in parameter names, so "fairway
                           // plate" becomes "fairway_plate". Names must also stay unique within
                           // the table.
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST(MeshBuilders, FlagClothIsClosedAndHangsFromThePoleTop) {
  meshes::FlagSpec description;
  const MeshData cloth = meshes::flagCloth(description);
  EXPECT_TRUE(isClosedAndConsistent(cloth));
  EXPECT_GT(signedVolume(cloth), 0.0f);
  const Bounds b = cloth.bounds();
  EXPECT_NEAR(b.max.y, description.poleHeight, 1e-4f);
  EXPECT_NEAR(b.min.y, description.poleHeight - description.clothSize.y, 1e-4f);
  EXPECT_NEAR(b.max.x - b.min.x, description.clothSize.x, 0.02f);
  const MeshData whole = meshes::flag(description);
  // Only the index counts are compared: the whole flag must hold as many as cloth and pole
  // together.
  EXPECT_EQ(whole.indices.size(), cloth.indices.size() + meshes::flagPole(description).indices.size());
}

// The heights at which a vertical line at (x, z) passes through triangles (exact for the
// flat horizontal faces these tests probe), highest first.
std::vector<float> hitHeights(const MeshData& m, float x, float z) {
  std::vector<float> hits;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.indices[t]].position;
    const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    // The sign tells on which side of the edge from p to q the probe lies, seen in the xz plane.
    auto side = [&](glm::vec3 p, glm::vec3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    // Both sign patterns count, so upward and downward faces are hit alike. A vertical wall
    // projects to a line and cannot give three equal signs. A probe exactly on an edge gives zero
    // and hits neither neighbour, so choose probe points away from edges.
    const bool inside = (s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0);
    if (inside) hits.push_back((a.y + b.y + c.y) / 3.0f);
  }
  std::sort(hits.begin(), hits.end(), std::greater<>());
  return hits;
}

// Zero means the line passes through open space; a solid slab gives two, its top and its bottom.
int crossings(const MeshData& m, float x, float z) { return static_cast<int>(hitHeights(m, x, z).size()); }

TEST(MeshBuilders, PlateHoleIsOpenAndTheRestIsSolid) {
  meshes::PlateSpec description;
  description.size = {4, 10};
  description.holeCentre = {-0.5f, 2.0f};
  description.holeRadius = 0.3f;
  const MeshData plate = meshes::fairwayPlate(description);
  EXPECT_EQ(crossings(plate, -0.5f, 2.0f), 0);   // centre of the hole
  // This probe is 0.25 from the centre, inside the radius of 0.3, and the next is 0.4 away. Both
  // keep clear of the rim, where the facets make the exact border uncertain.
  EXPECT_EQ(crossings(plate, -0.5f, 2.25f), 0);  // still inside the hole
  EXPECT_EQ(crossings(plate, -0.5f, 2.4f), 2);   // just outside: top and bottom
  EXPECT_EQ(crossings(plate, 1.3f, -4.1f), 2);   // far corner region
}

TEST(MeshBuilders, PlateClampsAHoleThatWouldNotFit) {
  meshes::PlateSpec description;
  description.size = {2, 2};
  description.holeCentre = {5, 5};
  description.holeRadius = 3;
  // The plate reaches only 1 unit from its middle, while the hole is centred at 5, 5 with radius
  // 3. The test does not fix where the hole ends up, only that the result stays closed and keeps
  // its full outer size.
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
  // The probe sits slightly off the axis, where triangle edges could meet and hide a hit. A lid
  // would add further hits above the floor.
  ASSERT_EQ(axis.size(), 2u);
  EXPECT_NEAR(axis[0], -0.3f, 1e-5f);
  EXPECT_NEAR(axis[1], -0.32f, 1e-5f);
  // Through the wall: the rim at ground level, then the underside.
  const std::vector<float> wall = hitHeights(cup, 0.21f, 0.003f);
  // At 0.21 the probe runs midway through the wall, which spans radii 0.2 to 0.22.
  ASSERT_EQ(wall.size(), 2u);
  EXPECT_NEAR(wall[0], 0.0f, 1e-5f);
}

TEST(MeshBuilders, QuadFacesUpAndSpansItsSize) {
  const MeshData q = meshes::quad({2.0f, 3.0f});
  ASSERT_EQ(q.indices.size(), 6u);
  for (std::size_t t = 0; t < 6; t += 3) {
    const glm::vec3 a = q.vertices[q.indices[t]].position;
    const glm::vec3 b = q.vertices[q.indices[t + 1]].position;
    const glm::vec3 c = q.vertices[q.indices[t + 2]].position;
    // The y part of the cross product is positive only when the triangle is wound to face up.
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
  // The ring's inner radius is 0.2 and its band 0.05 wide, so the outer radius is 0.25, the extent
  // 0.5 and the area about 0.071.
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
      // Summing triangle areas catches what the extent cannot: overlapping triangles raise the
      // total and gaps lower it. For the arrow the target is 0.14 + 0.084 = 0.224.
      area += 0.5f * glm::length(n);
    }
    for (const Vertex& v : m.vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-6f) << c.name;
    EXPECT_NEAR(area, c.area, c.area * 0.01f) << c.name;
    EXPECT_NEAR(m.bounds().size().x, c.size.x, 1e-3f) << c.name;
    EXPECT_NEAR(m.bounds().size().y, 0.0f, 1e-6f) << c.name;
    EXPECT_NEAR(m.bounds().size().z, c.size.z, 1e-3f) << c.name;
  }
  // Centred means the arrow of length 2 runs from -1 to 1 in z, so its origin is the middle and
  // not the tail.
  EXPECT_NEAR(meshes::arrow({0.1f, 2.0f}).bounds().centre().z, 0.0f, 1e-6f) << "the arrow is centred";
}

TEST(MeshData, AppendShiftsIndicesAndTranslateMoves) {
  MeshData a = meshes::box();
  const MeshData b = meshes::box();
  const std::size_t before = a.vertices.size();
  a.append(b);
  EXPECT_EQ(a.vertices.size(), 2 * before);
  // The second box's indices must move up by the 24 vertices already present, or its triangles
  // would reuse the first box's vertices.
  EXPECT_EQ(a.indices.back(), b.indices.back() + before);
  a.translate({10, 0, 0});
  // The default box reaches from -0.5 to 0.5, so moving it by 10 puts its lower x at 9.5.
  EXPECT_NEAR(a.bounds().min.x, 9.5f, 1e-6f);
  EXPECT_NEAR(a.bounds().centre().y, 0.0f, 1e-6f);
  // An empty mesh must report a zero size, not the inverted extents of a bounds that was never
  // grown.
  EXPECT_EQ(MeshData{}.bounds().size(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace engine

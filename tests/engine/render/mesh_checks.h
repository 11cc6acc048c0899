// Checks every mesh builder's output must pass, for the engine's builders and the game's: a
// closed, outward-wound surface with unit normals and the expected extent and volume
// (MeshKinds, instantiated with a table of cases), and where a vertical line meets it.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/mesh.h"

namespace engine::mesh_checks {

inline constexpr float PI = std::numbers::pi_v<float>;

// Positions welded on a fine grid, so split vertices (hard edges, uv seams) count as one.
using Key = std::tuple<long, long, long>;
inline Key keyOf(glm::vec3 p) {
  return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
}

// Every directed edge between welded positions appears exactly once and its reverse too.
inline ::testing::AssertionResult isClosedAndConsistent(const MeshData& m) {
  std::map<Key, int> ids;
  auto id = [&](std::uint32_t v) {
    auto [it, inserted] = ids.emplace(keyOf(m.vertices[v].position), static_cast<int>(ids.size()));
    return it->second;
  };
  std::map<std::pair<int, int>, int> directed;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const int a = id(m.indices[t]), b = id(m.indices[t + 1]), c = id(m.indices[t + 2]);
    if (a == b || b == c || a == c) continue;  // degenerate after welding (sphere poles)
    ++directed[{a, b}];
    ++directed[{b, c}];
    ++directed[{c, a}];
  }
  for (const auto& [edge, count] : directed) {
    if (count != 1) return ::testing::AssertionFailure() << "edge used " << count << " times the same way";
    auto reverse = directed.find({edge.second, edge.first});
    if (reverse == directed.end()) return ::testing::AssertionFailure() << "open edge (no opposite triangle)";
  }
  return ::testing::AssertionSuccess();
}

// Signed volume by the divergence theorem; positive when triangles wind outward.
inline float signedVolume(const MeshData& m) {
  double v = 0.0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.indices[t]].position;
    const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    v += static_cast<double>(glm::dot(a, glm::cross(b, c)));
  }
  return static_cast<float>(v / 6.0);
}

struct MeshCase {
  const char* name;
  std::function<MeshData()> build;
  Bounds bounds;
  float volume;
  float volumeTolerance;  // relative
};

inline void PrintTo(const MeshCase& c, std::ostream* out) { *out << c.name; }

class MeshKinds : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshKinds, IsClosedWoundOutwardWithUnitNormalsAndExpectedExtent) {
  const MeshCase& c = GetParam();
  const MeshData m = c.build();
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
    if (glm::length(face) < 1e-9f) continue;
    EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0f) << "triangle " << t / 3 << " winds inward";
  }

  const float volume = signedVolume(m);
  EXPECT_NEAR(volume, c.volume, c.volume * c.volumeTolerance);

  const Bounds b = m.bounds();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(b.min[axis], c.bounds.min[axis], 1e-3f) << "axis " << axis;
    EXPECT_NEAR(b.max[axis], c.bounds.max[axis], 1e-3f) << "axis " << axis;
  }
}

// The heights at which a vertical line at (x, z) passes through triangles (exact for the
// flat horizontal faces these tests probe), highest first.
inline std::vector<float> hitHeights(const MeshData& m, float x, float z) {
  std::vector<float> hits;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.indices[t]].position;
    const glm::vec3 b = m.vertices[m.indices[t + 1]].position;
    const glm::vec3 c = m.vertices[m.indices[t + 2]].position;
    auto side = [&](glm::vec3 p, glm::vec3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
    const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    const bool inside = (s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0);
    if (inside) hits.push_back((a.y + b.y + c.y) / 3.0f);
  }
  std::sort(hits.begin(), hits.end(), std::greater<>());
  return hits;
}

inline int crossings(const MeshData& m, float x, float z) { return static_cast<int>(hitHeights(m, x, z).size()); }

}  // namespace engine::mesh_checks

// The merged static mesh's shape and its edge pass; see edge_pass.h.
#include "engine/physics/detail/edge_pass.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace engine::physics_detail {
namespace {

// Corners are filed in cubes of this side; two corners close enough to count as one are then
// in the same or a neighbouring cube.
constexpr float CELL = 0.001f;

struct CellKey {
  std::int64_t x, y, z;
  bool operator==(const CellKey&) const = default;
};

struct CellHash {
  std::size_t operator()(const CellKey& key) const {
    std::uint64_t h = static_cast<std::uint64_t>(key.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(key.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

CellKey cellOf(const btVector3& p) {
  auto cell = [](float v) { return static_cast<std::int64_t>(std::floor(v / CELL)); };
  return {cell(p.x()), cell(p.y()), cell(p.z())};
}

}  // namespace

BatchMeshShape::BatchMeshShape(btStridingMeshInterface* mesh, const std::vector<float>& vertices,
                               const std::vector<int>& indices)
    : btBvhTriangleMeshShape(mesh, true), m_vertices(vertices), m_indices(indices) {}

btVector3 BatchMeshShape::corner(int triangle, int k) const {
  const std::size_t index = static_cast<std::size_t>(m_indices[static_cast<std::size_t>(triangle) * 3 + static_cast<std::size_t>(k)]);
  return {m_vertices[index * 3], m_vertices[index * 3 + 1], m_vertices[index * 3 + 2]};
}

EdgePassResult BatchMeshShape::findEdgeNeighbours(float equalDistanceSquared) {
  const int triangles = static_cast<int>(m_indices.size() / 3);
  std::unordered_map<CellKey, std::vector<int>, CellHash> cells;
  cells.reserve(static_cast<std::size_t>(triangles) * 3);
  for (int t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k) {
      std::vector<int>& here = cells[cellOf(corner(t, k))];
      if (here.empty() || here.back() != t) here.push_back(t);
    }

  EdgePassResult result;
  m_neighbours.assign(static_cast<std::size_t>(triangles), {});
  std::vector<int> sharing;  // triangles with a corner at one of t's corners, once per corner
  for (int t = 0; t < triangles; ++t) {
    if (result.comparisons > EDGE_PASS_BUDGET) {
      result.trianglesSkipped = static_cast<std::size_t>(triangles - t);
      break;
    }
    sharing.clear();
    for (int k = 0; k < 3; ++k) {
      const btVector3 at = corner(t, k);
      const CellKey home = cellOf(at);
      const std::size_t before = sharing.size();
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy)
          for (std::int64_t dz = -1; dz <= 1; ++dz) {
            const auto it = cells.find({home.x + dx, home.y + dy, home.z + dz});
            if (it == cells.end()) continue;
            for (const int other : it->second) {
              if (other == t) continue;
              ++result.comparisons;
              for (int j = 0; j < 3; ++j)
                if ((corner(other, j) - at).length2() < equalDistanceSquared) {
                  sharing.push_back(other);
                  break;
                }
            }
          }
      // A triangle may sit in several neighbouring cubes: count it once for this corner.
      std::sort(sharing.begin() + static_cast<std::ptrdiff_t>(before), sharing.end());
      sharing.erase(std::unique(sharing.begin() + static_cast<std::ptrdiff_t>(before), sharing.end()),
                    sharing.end());
    }
    // Listed for two corners (or more) = shares an edge (or is a copy, which Bullet ignores).
    std::sort(sharing.begin(), sharing.end());
    std::vector<int>& mine = m_neighbours[static_cast<std::size_t>(t)];
    for (std::size_t i = 0; i + 1 < sharing.size(); ++i)
      if (sharing[i] == sharing[i + 1] && (mine.empty() || mine.back() != sharing[i]))
        mine.push_back(sharing[i]);
  }
  return result;
}

EdgePassResult BatchMeshShape::generateEdgeInfo(btTriangleInfoMap& info) {
  EdgePassResult result = findEdgeNeighbours(info.m_equalVertexThreshold);
  m_inEdgePass = true;
  m_nextQuery = 0;
  btGenerateInternalEdgeInfo(this, &info);
  m_inEdgePass = false;
  m_neighbours = {};
  return result;
}

void BatchMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                         const btVector3& aabbMax) const {
  if (!m_inEdgePass) {
    btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
    return;
  }
  // The pass queries once per triangle, in order: this query is about triangle m_nextQuery.
  const std::size_t query = m_nextQuery++;
  if (query >= m_neighbours.size()) return;
  for (const int other : m_neighbours[query]) {
    std::array<btVector3, 3> triangle = {corner(other, 0), corner(other, 1), corner(other, 2)};
    callback->processTriangle(triangle.data(), 0, other);
  }
}

}  // namespace engine::physics_detail

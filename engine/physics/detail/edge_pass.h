// The merged static mesh's Bullet shape, with an internal-edge pass that stays fast however
// many pieces overlap.
//
// Bullet's own pass asks the mesh's tree, for every triangle, for all triangles whose bounds
// overlap it, and compares corners with each: where hundreds of pieces overlap, that is every
// triangle against every other. Only triangles sharing an edge (two corners) give edge
// information, so this shape answers the pass's queries from a table of corners instead: each
// triangle meets only the triangles that share at least two of its corners. A budget bounds
// the comparisons for pathological meshes (thousands of triangles meeting at the same
// corners); triangles past it keep no edge information, and the log says how many.
#pragma once

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstddef>
#include <vector>

namespace engine::physics_detail {

// Corner comparisons one edge pass may make before it gives up on the rest of the mesh.
inline constexpr std::size_t EDGE_PASS_BUDGET = 4'000'000;

struct EdgePassResult {
  std::size_t comparisons = 0;       // corner-to-triangle comparisons made
  std::size_t trianglesSkipped = 0;  // triangles left without edge information (budget spent)
};

class BatchMeshShape final : public btBvhTriangleMeshShape {
 public:
  // `vertices` (x, y, z per corner) and `indices` (three per triangle) are the arrays behind
  // `mesh`; they must outlive the shape.
  BatchMeshShape(btStridingMeshInterface* mesh, const std::vector<float>& vertices,
                 const std::vector<int>& indices);

  // Fills `info` with the mesh's internal-edge information (see btGenerateInternalEdgeInfo).
  EdgePassResult generateEdgeInfo(btTriangleInfoMap& info);

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;

 private:
  btVector3 corner(int triangle, int k) const;
  EdgePassResult findEdgeNeighbours(float equalDistanceSquared);

  const std::vector<float>& m_vertices;
  const std::vector<int>& m_indices;
  // During the pass only: the triangles that share an edge with each triangle, and which
  // triangle the pass asks about next (it asks about them in order, one query each).
  std::vector<std::vector<int>> m_neighbours;
  bool m_inEdgePass = false;
  mutable std::size_t m_nextQuery = 0;
};

}  // namespace engine::physics_detail

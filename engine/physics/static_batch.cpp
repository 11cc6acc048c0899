// The merged static meshes: every enabled static box and mesh collider becomes triangles of
// Bullet triangle meshes (floors in one, walls and the rest in the other), with a table from
// triangle to collider.
//
// Why: a ball rolling from one piece onto the next meets the edge of the next piece and, with
// separate pieces, gets a contact normal tilted by that edge: it hops, or is pushed off a wall.
// Inside a merged mesh, Bullet's internal-edge information (btGenerateInternalEdgeInfo) knows which
// edges are shared by flat neighbours, and btAdjustInternalEdgeContacts (contacts.cpp) gives
// contacts at those edges the face normal. Where two boxes touch face to face, both faces are
// dropped, so that the top faces of neighbouring pieces share their edge and nothing else.
// The mesh is rebuilt before the next step whenever a static collider changes.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/log/log.h"
#include "engine/physics/detail/edge_pass.h"
#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

namespace {

struct Face {
  std::array<glm::vec3, 4> corners;  // counter-clockwise seen from outside
  glm::vec3 normal;
  int collider;
  bool dropped = false;
};

// Corners rounded to 0.1 mm and sorted: two faces with the same key cover the same rectangle.
using FaceKey = std::array<long long, 12>;

FaceKey faceKey(const Face& face) {
  std::array<std::array<long long, 3>, 4> points{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      points[i][static_cast<std::size_t>(k)] = std::llround(static_cast<double>(face.corners[i][k]) * 10000.0);
    }
  }
  std::sort(points.begin(), points.end());
  FaceKey key{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 3; ++k) key[i * 3 + k] = points[i][k];
  }
  return key;
}

void boxFaces(const BoxShape& box, const Pose& pose, int collider, std::vector<Face>& faces) {
  const glm::mat3 basis = glm::mat3_cast(pose.rotation);
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (float sign : {1.0f, -1.0f}) {
      glm::vec3 local[4];
      const float du[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
      const float dv[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
      for (int c = 0; c < 4; ++c) {
        glm::vec3 p(0.0f);
        p[axis] = sign * box.halfExtents[axis];
        p[u] = du[c] * box.halfExtents[u];
        p[v] = dv[c] * box.halfExtents[v];
        local[c] = p;
      }
      Face face;
      face.collider = collider;
      glm::vec3 n(0.0f);
      n[axis] = sign;
      face.normal = basis * n;
      for (std::size_t c = 0; c < 4; ++c) {
        // The negative side runs the other way round to stay counter-clockwise from outside.
        const std::size_t from = sign > 0.0f ? c : 3 - c;
        face.corners[c] = pose.position + basis * local[from];
      }
      faces.push_back(face);
    }
  }
}

}  // namespace

namespace {

// Which merged mesh a triangle of this normal belongs to: 0 for level floors, 2 for slopes
// (hills and ramps), 1 for the rest. Keeping walls apart from floors gives a ball against a
// wall two contact manifolds, so that its wall points never push its floor point out of
// Bullet's four-point cache; slopes have their own for the same reason: at the foot of a hill
// the ball touches the floor and the slope at once, and the floor's points must not push the
// slope's out (the ball would roll into the hill at floor height and be thrown up).
std::size_t batchOf(glm::vec3 normal) {
  if (normal.y > 0.9999f) return 0;
  return normal.y > 0.5f ? 2 : 1;
}

void addTriangle(StaticBatch& batch, glm::vec3 a, glm::vec3 b, glm::vec3 c, int collider) {
  const int base = static_cast<int>(batch.vertices.size() / 3);
  for (const glm::vec3& p : {a, b, c}) batch.vertices.insert(batch.vertices.end(), {p.x, p.y, p.z});
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2});
  batch.triangleCollider.push_back(collider);
}

}  // namespace

void PhysicsWorld::Impl::rebuildBatch() {
  batchDirty = false;
  for (StaticBatch& batch : batches) {
    if (batch.object) world->removeCollisionObject(batch.object.get());
    batch = StaticBatch{};
  }

  std::vector<Face> faces;
  colliders.forEach([&faces](std::size_t slot, const ColliderRecord& record) {
    if (!record.enabled || !record.inBatch()) return;
    if (const auto* box = std::get_if<BoxShape>(&record.shape)) boxFaces(*box, record.pose, static_cast<int>(slot), faces);
  });

  // Drop faces that meet an opposite face of another box, then copies of a face that another
  // box already has (boxes stacked in the same place): a copy adds nothing to collide with.
  std::map<FaceKey, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < faces.size(); ++i) byKey[faceKey(faces[i])].push_back(i);
  PhysicsWorld::StaticMeshStats stats;
  for (const auto& [key, group] : byKey) {
    bool facesUp = false, facesDown = false;
    for (const std::size_t i : group) (glm::dot(faces[i].normal, faces[group[0]].normal) > 0.0f ? facesUp : facesDown) = true;
    if (facesUp && facesDown) {
      for (const std::size_t i : group) faces[i].dropped = true;
      continue;
    }
    for (std::size_t x = 1; x < group.size(); ++x) {
      faces[group[x]].dropped = true;
      ++stats.duplicateFaces;
    }
  }
  for (const Face& face : faces) {
    if (face.dropped) continue;
    StaticBatch& batch = batches[batchOf(face.normal)];
    addTriangle(batch, face.corners[0], face.corners[1], face.corners[2], face.collider);
    addTriangle(batch, face.corners[0], face.corners[2], face.corners[3], face.collider);
  }

  colliders.forEach([this](std::size_t slot, const ColliderRecord& record) {
    if (!record.enabled || !record.inBatch()) return;
    const auto* mesh = std::get_if<MeshShape>(&record.shape);
    if (!mesh) return;
    const glm::mat3 basis = glm::mat3_cast(record.pose.rotation);
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
      const glm::vec3 a = record.pose.position + basis * mesh->vertices[mesh->indices[t]];
      const glm::vec3 b = record.pose.position + basis * mesh->vertices[mesh->indices[t + 1]];
      const glm::vec3 c = record.pose.position + basis * mesh->vertices[mesh->indices[t + 2]];
      const glm::vec3 n = glm::cross(b - a, c - a);
      const float area2 = glm::dot(n, n);
      if (area2 < 1e-14f) continue;  // no area
      addTriangle(batches[batchOf(n / std::sqrt(area2))], a, b, c, static_cast<int>(slot));
    }
  });

  for (std::size_t i = 0; i < batches.size(); ++i) {
    StaticBatch& batch = batches[i];
    if (batch.triangleCollider.empty()) continue;
    batch.arrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(batch.triangleCollider.size()), batch.indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(batch.vertices.size() / 3), batch.vertices.data(), static_cast<int>(3 * sizeof(float)));
    auto shape = std::make_unique<BatchMeshShape>(batch.arrays.get(), batch.vertices, batch.indices);
    shape->setMargin(MESH_MARGIN);
    batch.edgeInfo = std::make_unique<btTriangleInfoMap>();
    const EdgePassResult pass = shape->generateEdgeInfo(*batch.edgeInfo);
    batch.shape = std::move(shape);
    stats.triangles += batch.triangleCollider.size();
    stats.edgeComparisons += pass.comparisons;
    stats.trianglesWithoutEdgeInfo += pass.trianglesSkipped;

    batch.object = std::make_unique<btCollisionObject>();
    batch.object->setCollisionShape(batch.shape.get());
    batch.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    batch.object->setUserPointer(this);
    batch.object->setUserIndex(-1);
    batch.object->setUserIndex2(TAG_BATCH - static_cast<int>(i));
    world->addCollisionObject(batch.object.get(), GROUP_STATIC, GROUP_DYNAMIC | GROUP_BODY_TRIGGER);
  }
  if (stats.trianglesWithoutEdgeInfo > 0)
    Log::error("Physics: static colliders meet at the same corners too often to smooth all their "
                 "joins; " + std::to_string(stats.trianglesWithoutEdgeInfo) + " of " +
                 std::to_string(stats.triangles) + " triangles keep sharp edges");
  lastBatchStats = stats;
}

}  // namespace engine

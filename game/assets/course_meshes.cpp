// The course's own shapes; see course_meshes.h.
#include "game/assets/course_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/mesh_build.h"

namespace game::meshes {

namespace build = engine::mesh_build;
using build::MeshBuilder;
using engine::MeshData;

namespace {

// Where the ray from `c` in direction `d` leaves the rectangle [-h, h] (c inside it).
glm::vec2 rayToRect(glm::vec2 c, glm::vec2 d, glm::vec2 h) {
  float t = 1e30f;
  if (d.x > 1e-6f) t = std::min(t, (h.x - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (-h.x - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (h.y - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (-h.y - c.y) / d.y);
  return c + d * t;
}

float angleAround(glm::vec2 c, glm::vec2 p) {
  // Angle measured like build::ringPoint: from +X toward -Z (counter-clockwise from above).
  float a = std::atan2(-(p.y - c.y), p.x - c.x);
  if (a < 0.0f) a += 2.0f * std::numbers::pi_v<float>;
  return a;
}

}  // namespace

MeshData fairwayPlate(const PlateParams& description) {
  const glm::vec2 h = glm::max(description.size, glm::vec2(0.01f)) * 0.5f;
  const int n = std::max(description.holeSegments, 8);
  const float thickness = std::max(description.thickness, 0.001f);
  // Keep the hole inside the plate with a rim of at least 10 % of the smaller half extent.
  const float rim = 0.1f * std::min(h.x, h.y);
  const float radius = std::clamp(description.holeRadius, 0.001f, std::min(h.x, h.y) - rim);
  const glm::vec2 c = glm::clamp(description.holeCentre, -h + glm::vec2(radius + rim), h - glm::vec2(radius + rim));
  const float uvScale = description.uvScale > 0.0f ? description.uvScale : 1.0f;

  // The outer boundary: one point where the ray of each hole segment meets the rectangle, plus
  // the four corners, all sorted by angle around the hole's centre. ringOf[k] is the hole
  // segment whose ray produced boundary point k, or -1 for a corner.
  struct BoundaryPoint {
    glm::vec2 p;
    float angle;
    int segment;
  };
  std::vector<BoundaryPoint> boundary;
  std::vector<glm::vec2> circle;
  for (int i = 0; i < n; ++i) {
    const glm::vec3 rp = build::ringPoint(1.0f, i, n, 0.0f);
    const glm::vec2 d{rp.x, rp.z};
    circle.push_back(c + d * radius);
    boundary.push_back({rayToRect(c, d, h), build::angleOf(i, n), i});
  }
  for (glm::vec2 corner : {glm::vec2(h.x, h.y), glm::vec2(-h.x, h.y), glm::vec2(-h.x, -h.y), glm::vec2(h.x, -h.y)}) {
    // A corner that a ray already hits exactly is not added twice.
    const bool hit = std::any_of(boundary.begin(), boundary.end(),
                                 [&](const BoundaryPoint& b) { return glm::length(b.p - corner) < 1e-5f; });
    if (!hit) boundary.push_back({corner, angleAround(c, corner), -1});
  }
  std::sort(boundary.begin(), boundary.end(), [](const BoundaryPoint& a, const BoundaryPoint& b) {
    if (a.angle != b.angle) return a.angle < b.angle;
    return a.segment > b.segment;  // the ray point before a corner at the same angle
  });

  MeshBuilder b;
  auto uvOf = [&](glm::vec2 p) { return glm::vec2(p.x, -p.y) / uvScale; };
  // Top (y = 0, facing up) and bottom (y = -thickness, facing down) share one triangulation.
  for (int side = 0; side < 2; ++side) {
    const bool top = side == 0;
    const float y = top ? 0.0f : -thickness;
    const glm::vec3 normal{0.0f, top ? 1.0f : -1.0f, 0.0f};
    std::vector<std::uint32_t> circleIds, boundaryIds;
    for (glm::vec2 p : circle) circleIds.push_back(b.vertex({p.x, y, p.y}, normal, uvOf(p)));
    for (const BoundaryPoint& bp : boundary) boundaryIds.push_back(b.vertex({bp.p.x, y, bp.p.y}, normal, uvOf(bp.p)));
    auto tri = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
      if (top) {
        b.triangle(p, q, r);
      } else {
        b.triangle(p, r, q);
      }
    };
    // Fan from each circle point over the boundary points of its sector, then close the
    // sector with a triangle back to the next circle point.
    const std::size_t count = boundary.size();
    std::size_t start = 0;
    while (boundary[start].segment != 0) ++start;
    std::size_t k = start;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t ci = circleIds[static_cast<std::size_t>(i)];
      const std::uint32_t cn = circleIds[static_cast<std::size_t>((i + 1) % n)];
      std::size_t next = (k + 1) % count;
      while (boundary[next].segment == -1) {
        tri(ci, boundaryIds[k], boundaryIds[next]);
        k = next;
        next = (k + 1) % count;
      }
      tri(ci, boundaryIds[k], boundaryIds[next]);
      tri(ci, boundaryIds[next], cn);
      k = next;
    }
  }
  // Outer edge: a wall strip along the same boundary points so that every edge is shared.
  for (std::size_t k = 0; k < boundary.size(); ++k) {
    const glm::vec2 p = boundary[k].p;
    const glm::vec2 q = boundary[(k + 1) % boundary.size()].p;
    if (glm::length(q - p) < 1e-7f) continue;
    b.flatQuad({p.x, -thickness, p.y}, {q.x, -thickness, q.y}, {q.x, 0.0f, q.y}, {p.x, 0.0f, p.y});
  }
  // The hole's wall, facing the hole's axis.
  MeshBuilder wall;
  build::ringWall(wall, radius, -thickness, 0.0f, n, false);
  wall.mesh.translate({c.x, 0.0f, c.y});
  b.mesh.append(wall.mesh);
  return std::move(b.mesh);
}

MeshData cup(float radius, float depth, float wall, int segments) {
  segments = std::max(segments, 8);
  radius = std::max(radius, 0.001f);
  depth = std::max(depth, 0.001f);
  wall = std::clamp(wall, 0.0005f, depth * 0.5f);
  const float outer = radius + wall;
  MeshBuilder b;
  build::annulus(b, radius, outer, 0.0f, segments, true);            // rim
  build::ringWall(b, outer, -depth - wall, 0.0f, segments, true);    // outside
  build::disc(b, outer, -depth - wall, segments, false);             // underside
  build::ringWall(b, radius, -depth, 0.0f, segments, false);         // inside
  build::disc(b, radius, -depth, segments, true);                    // floor
  return std::move(b.mesh);
}

MeshData flagPole(const FlagParams& description) {
  MeshData pole = engine::meshes::cylinder(description.poleRadius, description.poleHeight, 16);
  pole.translate({0.0f, description.poleHeight * 0.5f, 0.0f});
  return pole;
}

MeshData flagCloth(const FlagParams& description) {
  // A thin rippled slab: front (+Z side) and back grids, closed by strips along its edges.
  const int columns = 12;
  const float length = description.clothSize.x;
  const float height = description.clothSize.y;
  const float t = std::max(description.clothThickness, 0.0005f) * 0.5f;
  const float top = description.poleHeight;
  const float x0 = description.poleRadius * 0.5f;
  const float pi = std::numbers::pi_v<float>;
  auto centreAt = [&](float u) {
    // The ripple grows away from the pole.
    return glm::vec2(x0 + u * length, description.wave * u * std::sin(u * 2.0f * pi));
  };
  auto tangentAt = [&](float u) {
    const float du = 1e-3f;
    return glm::normalize(centreAt(std::min(u + du, 1.0f)) - centreAt(std::max(u - du, 0.0f)));
  };
  MeshBuilder b;
  std::vector<std::uint32_t> front, back;  // (columns + 1) * 2: bottom then top per column
  for (int i = 0; i <= columns; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(columns);
    const glm::vec2 cxz = centreAt(u);
    const glm::vec2 tg = tangentAt(u);
    const glm::vec2 side{-tg.y, tg.x};  // +Z when the cloth runs along +X
    for (int s = 0; s < 2; ++s) {
      const float sign = s == 0 ? 1.0f : -1.0f;
      const glm::vec2 p = cxz + side * (t * sign);
      const glm::vec3 n{side.x * sign, 0.0f, side.y * sign};
      auto& ids = s == 0 ? front : back;
      ids.push_back(b.vertex({p.x, top - height, p.y}, n, {u, 1.0f}));
      ids.push_back(b.vertex({p.x, top, p.y}, n, {u, 0.0f}));
    }
  }
  for (int i = 0; i < columns; ++i) {
    const auto c0 = static_cast<std::size_t>(i) * 2;
    const auto c1 = c0 + 2;
    // Front faces +Z: bottom0, bottom1, top1, top0 runs counter-clockwise seen from +Z.
    b.quad(front[c0], front[c1], front[c1 + 1], front[c0 + 1]);
    b.quad(back[c0], back[c0 + 1], back[c1 + 1], back[c1]);
  }
  // Edges: top, bottom, and the two ends, each a flat strip between the front and back grids.
  auto pos = [&](std::uint32_t id) { return b.mesh.vertices[id].position; };
  for (int i = 0; i < columns; ++i) {
    const auto c0 = static_cast<std::size_t>(i) * 2;
    const auto c1 = c0 + 2;
    b.flatQuad(pos(front[c0 + 1]), pos(front[c1 + 1]), pos(back[c1 + 1]), pos(back[c0 + 1]));  // top
    b.flatQuad(pos(front[c0]), pos(back[c0]), pos(back[c1]), pos(front[c1]));                  // bottom
  }
  const std::size_t last = static_cast<std::size_t>(columns) * 2;
  b.flatQuad(pos(front[0]), pos(front[1]), pos(back[1]), pos(back[0]));                  // at the pole
  b.flatQuad(pos(front[last]), pos(back[last]), pos(back[last + 1]), pos(front[last + 1]));  // free end
  return std::move(b.mesh);
}

MeshData flag(const FlagParams& description) {
  MeshData m = flagPole(description);
  m.append(flagCloth(description));
  return m;
}

MeshData bumper(const BumperParams& description) {
  const int segments = std::max(description.segments, 8);
  const float radius = std::max(description.radius, 0.001f);
  const float post = std::max(description.height - radius, 0.0f);  // the straight part
  const int domeRings = std::max(segments / 4, 2);
  MeshBuilder b;
  build::disc(b, radius, 0.0f, segments, false);  // the underside
  build::ringWall(b, radius, 0.0f, post, segments, true);
  // The dome: rings of shared vertices from the rim up to the pole, whose normals point away
  // from the dome's centre, closed by a fan round the top.
  const float pi = std::numbers::pi_v<float>;
  std::vector<std::uint32_t> rings;
  for (int k = 0; k < domeRings; ++k) {
    const float polar = 0.5f * pi * static_cast<float>(k) / static_cast<float>(domeRings);
    const float r = radius * std::cos(polar);
    const float y = post + radius * std::sin(polar);
    for (int i = 0; i < segments; ++i) {
      const glm::vec3 p = build::ringPoint(r, i, segments, y);
      const glm::vec3 n = glm::normalize(p - glm::vec3(0.0f, post, 0.0f));
      rings.push_back(b.vertex(p, n, {static_cast<float>(i) / static_cast<float>(segments), 0.5f + 0.5f * std::sin(polar)}));
    }
  }
  const std::uint32_t top = b.vertex({0.0f, post + radius, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f});
  auto at = [&](int k, int i) { return rings[static_cast<std::size_t>(k * segments + (i % segments))]; };
  for (int k = 0; k + 1 < domeRings; ++k)
    for (int i = 0; i < segments; ++i) b.quad(at(k, i), at(k, i + 1), at(k + 1, i + 1), at(k + 1, i));
  for (int i = 0; i < segments; ++i) b.triangle(at(domeRings - 1, i), at(domeRings - 1, i + 1), top);
  return std::move(b.mesh);
}

}  // namespace game::meshes

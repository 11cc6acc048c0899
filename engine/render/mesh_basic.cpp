// MeshData helpers and the basic solids: box, sphere, cylinder, wedge, ramp, quad.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/mesh.h"
#include "engine/render/mesh_build.h"

namespace engine {

// Seeds both corners from the first vertex rather than from zero: a mesh spanning x 5 to 7 would
// otherwise report a minimum of 0.
Bounds MeshData::bounds() const {
  if (vertices.empty()) return {};
  Bounds b{vertices.front().position, vertices.front().position};
  for (const Vertex& v : vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

void MeshData::append(const MeshData& other) {
  // Taken before the insert, while the count is still that of the old vertices. With 24 already
  // present, index 5 of `other` becomes 29.
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  indices.reserve(indices.size() + other.indices.size());
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
}

// Normals and uvs stay as they are, since a pure move changes neither.
void MeshData::translate(glm::vec3 offset) {
  for (Vertex& v : vertices) v.position += offset;
}

namespace mesh_build {

// Returns the new vertex's index for use in triangle() and quad(). `n` may have any length except
// zero, which cannot be normalised.
std::uint32_t MeshBuilder::vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  mesh.vertices.push_back({p, glm::normalize(n), uv});
  return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// Splits along the diagonal a-c, and both halves keep the winding of a, b, c, d. The corners must
// therefore be passed in order around the outline.
void MeshBuilder::quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

// The normal comes from a, b and c alone, so d must lie in their plane. Corners given
// counter-clockwise as seen from outside make it point outward.
void MeshBuilder::flatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  // C++ leaves the order of these vertex() calls open. Each returned index still belongs to its
  // own corner, but the order of the four in the vertex array must not be relied on.
  quad(vertex(a, n, {0, 0}), vertex(b, n, {1, 0}), vertex(c, n, {1, 1}), vertex(d, n, {0, 1}));
}

void MeshBuilder::flatTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  triangle(vertex(a, n, {0, 0}), vertex(b, n, {1, 0}), vertex(c, n, {0.5f, 1}));
}

float angleOf(int i, int segments) {
  return 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
}

// Point on a circle of radius r at segment i, going counter-clockwise seen from above (+Y):
// from +X toward -Z, so that walls built from consecutive points face outward with the
// triangle order used below.
glm::vec3 ringPoint(float r, int i, int segments, float y) {
  const float a = angleOf(i, segments);
  // The minus on z gives the turn from +X toward -Z: with r = 2, step 1 of 4 lands at about (0, y,
  // -2).
  return {r * std::cos(a), y, -r * std::sin(a)};
}

// Each segment gets four vertices of its own, yet the wall still shades smoothly because
// neighbours use the same radial normal at their common edge. `r` must not be zero, as the normals
// are taken from the ring points.
void ringWall(MeshBuilder& b, float r, float y0, float y1, int segments, bool outward) {
  for (int i = 0; i < segments; ++i) {
    const glm::vec3 p0 = ringPoint(r, i, segments, 0.0f);
    const glm::vec3 p1 = ringPoint(r, i + 1, segments, 0.0f);
    const glm::vec3 n0 = glm::normalize(p0) * (outward ? 1.0f : -1.0f);
    const glm::vec3 n1 = glm::normalize(p1) * (outward ? 1.0f : -1.0f);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const std::uint32_t a = b.vertex({p0.x, y0, p0.z}, n0, {u0, 0});
    const std::uint32_t c = b.vertex({p1.x, y0, p1.z}, n1, {u1, 0});
    const std::uint32_t d = b.vertex({p1.x, y1, p1.z}, n1, {u1, 1});
    const std::uint32_t e = b.vertex({p0.x, y1, p0.z}, n0, {u0, 1});
    if (outward) {
      b.quad(a, c, d, e);
    } else {
      // The reverse order turns the faces toward the axis, matching the negated normals.
      b.quad(a, e, d, c);
    }
  }
}

// A fan around a centre vertex. The rim has vertices of its own, with the flat normal, so a cap
// meets a wall in a hard edge.
void disc(MeshBuilder& b, float r, float y, int segments, bool up) {
  const glm::vec3 n{0.0f, up ? 1.0f : -1.0f, 0.0f};
  const std::uint32_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
  std::vector<std::uint32_t> rim;
  for (int i = 0; i < segments; ++i) {
    const glm::vec3 p = ringPoint(r, i, segments, y);
    // Maps the disc onto the circle inscribed in the texture: x = r gives u = 1, x = -r gives u =
    // 0.
    rim.push_back(b.vertex(p, n, {0.5f + 0.5f * p.x / r, 0.5f + 0.5f * p.z / r}));
  }
  for (int i = 0; i < segments; ++i) {
    const std::uint32_t p0 = rim[static_cast<std::size_t>(i)];
    // The modulo closes the fan, joining the last rim vertex back to the first.
    const std::uint32_t p1 = rim[static_cast<std::size_t>((i + 1) % segments)];
    if (up) {
      b.triangle(centre, p0, p1);
    } else {
      b.triangle(centre, p1, p0);
    }
  }
}

// Each segment carries the whole uv square, u along the ring and v from the inner edge (0) to the
// outer (1), so a texture repeats once per segment.
void annulus(MeshBuilder& b, float inner, float outer, float y, int segments, bool up) {
  const glm::vec3 n{0.0f, up ? 1.0f : -1.0f, 0.0f};
  for (int i = 0; i < segments; ++i) {
    const std::uint32_t i0 = b.vertex(ringPoint(inner, i, segments, y), n, {0, 0});
    const std::uint32_t i1 = b.vertex(ringPoint(inner, i + 1, segments, y), n, {1, 0});
    const std::uint32_t o0 = b.vertex(ringPoint(outer, i, segments, y), n, {0, 1});
    const std::uint32_t o1 = b.vertex(ringPoint(outer, i + 1, segments, y), n, {1, 1});
    if (up) {
      b.quad(i0, o0, o1, i1);
    } else {
      b.quad(i0, i1, o1, o0);
    }
  }
}

}  // namespace mesh_build

namespace meshes {

using mesh_build::MeshBuilder;

// Six separate quads give 24 vertices and 12 triangles, so each face keeps its own flat normal.
MeshData box(glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  MeshBuilder b;
  // Corners named by sign: n = negative, p = positive, in x y z order.
  const glm::vec3 nnn{-h.x, -h.y, -h.z}, pnn{h.x, -h.y, -h.z}, npn{-h.x, h.y, -h.z}, ppn{h.x, h.y, -h.z};
  const glm::vec3 nnp{-h.x, -h.y, h.z}, pnp{h.x, -h.y, h.z}, npp{-h.x, h.y, h.z}, ppp{h.x, h.y, h.z};
  b.flatQuad(pnn, ppn, ppp, pnp);  // +X
  b.flatQuad(nnp, npp, npn, nnn);  // -X
  b.flatQuad(npn, npp, ppp, ppn);  // +Y
  b.flatQuad(nnn, pnn, pnp, nnp);  // -Y
  b.flatQuad(nnp, pnp, ppp, npp);  // +Z
  b.flatQuad(pnn, nnn, npn, ppn);  // -Z
  // The mesh is a member of `b`, which a plain return would copy; the move hands over its arrays.
  return std::move(b.mesh);
}

MeshData sphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  MeshBuilder b;
  const float pi = std::numbers::pi_v<float>;
  // Rows from the north pole (row 0) to the south pole (row `rings`); each row has
  // segments + 1 vertices so the texture seam gets its own column.
  for (int r = 0; r <= rings; ++r) {
    const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      // The modulo gives the last column exactly the angle of the first, so the seam closes
      // without a rounding gap while u still reaches 1 there.
      const float phi = mesh_build::angleOf(s % segments, segments);
      glm::vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
      if (r == 0) n = {0, 1, 0};
      // The sine of a float pi is not exactly 0, so without this the south pole row would be a
      // tiny circle instead of one point.
      if (r == rings) n = {0, -1, 0};
      b.vertex(n * radius, n,
               {static_cast<float>(s) / static_cast<float>(segments), static_cast<float>(r) / static_cast<float>(rings)});
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // Index of row r, column s. With 32 segments a row holds 33 vertices, so r = 1, s = 0 gives
      // a = 33, c = 34, d = 66, e = 67.
      const std::uint32_t a = static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      const std::uint32_t c = a + 1;
      const std::uint32_t d = a + row;
      const std::uint32_t e = d + 1;
      // Seen from outside, going around counter-clockwise: a (upper), d (lower), e, c.
      if (r != 0) b.triangle(a, d, c);
      // In the last band d and e both sit on the pole, so this triangle would have no area; the
      // first band drops its other triangle for the same reason. 32 segments and 16 rings leave
      // 960 triangles.
      if (r != rings - 1) b.triangle(c, d, e);
    }
  }
  return std::move(b.mesh);
}

// Wall and caps duplicate the rim positions to keep the edge hard; 32 segments make 64 wall and 64
// cap triangles.
MeshData cylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  MeshBuilder b;
  mesh_build::ringWall(b, radius, -height * 0.5f, height * 0.5f, segments, true);
  mesh_build::disc(b, radius, height * 0.5f, segments, true);
  mesh_build::disc(b, radius, -height * 0.5f, segments, false);
  return std::move(b.mesh);
}

MeshData cone(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  MeshBuilder b;
  // The slanted side: one triangle per segment up to the apex, each with its own face normal,
  // so the cone reads as facets (the low-poly look of the course's trees and roofs).
  const glm::vec3 apex(0.0f, height * 0.5f, 0.0f);
  for (int i = 0; i < segments; ++i) {
    const glm::vec3 a = mesh_build::ringPoint(radius, i, segments, -height * 0.5f);
    const glm::vec3 c = mesh_build::ringPoint(radius, i + 1, segments, -height * 0.5f);
    // Going a, c, apex makes the computed normal point outward and up.
    b.flatTriangle(a, c, apex);
  }
  mesh_build::disc(b, radius, -height * 0.5f, segments, false);
  return std::move(b.mesh);
}

MeshData wedge(glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  // Footprint triangle, counter-clockwise seen from above.
  const glm::vec2 l{-h.x, -h.z}, r{h.x, -h.z}, apex{0.0f, h.z};
  // The footprint's second coordinate is z; this lifts a footprint point to height y.
  auto at = [](glm::vec2 p, float y) { return glm::vec3(p.x, y, p.y); };
  MeshBuilder b;
  // The top runs l, apex, r to face +Y, and the bottom runs l, r, apex to face -Y.
  b.flatTriangle(at(l, h.y), at(apex, h.y), at(r, h.y));    // top
  b.flatTriangle(at(l, -h.y), at(r, -h.y), at(apex, -h.y)); // bottom
  b.flatQuad(at(l, -h.y), at(l, h.y), at(r, h.y), at(r, -h.y));          // base side (-Z)
  b.flatQuad(at(r, -h.y), at(r, h.y), at(apex, h.y), at(apex, -h.y));    // right slant
  b.flatQuad(at(apex, -h.y), at(apex, h.y), at(l, h.y), at(l, -h.y));    // left slant
  return std::move(b.mesh);
}

MeshData ramp(glm::vec3 size) {
  const glm::vec3 h = size * 0.5f;
  MeshBuilder b;
  const glm::vec3 lowL{-h.x, -h.y, -h.z}, lowR{h.x, -h.y, -h.z};
  const glm::vec3 backL{-h.x, -h.y, h.z}, backR{h.x, -h.y, h.z};
  const glm::vec3 topL{-h.x, h.y, h.z}, topR{h.x, h.y, h.z};
  // The slope meets the bottom directly at the low edge, so there is no front face. Five faces
  // close the solid.
  b.flatQuad(lowL, topL, topR, lowR);    // slope, facing up and toward -Z
  b.flatQuad(lowL, lowR, backR, backL);  // bottom
  b.flatQuad(backL, backR, topR, topL);  // back (+Z)
  b.flatTriangle(lowL, backL, topL);     // -X side
  b.flatTriangle(lowR, topR, backR);     // +X side
  return std::move(b.mesh);
}

// `size.y` is the extent along Z. v is 0 at the +Z edge and 1 at the -Z edge.
MeshData quad(glm::vec2 size) {
  const glm::vec2 h = size * 0.5f;
  MeshBuilder b;
  const glm::vec3 n{0, 1, 0};
  b.quad(b.vertex({-h.x, 0, -h.y}, n, {0, 1}), b.vertex({-h.x, 0, h.y}, n, {0, 0}),
         b.vertex({h.x, 0, h.y}, n, {1, 0}), b.vertex({h.x, 0, -h.y}, n, {1, 1}));
  return std::move(b.mesh);
}

MeshData arrow(glm::vec2 size) {
  const float half = size.x * 0.5f;
  // For the default size (0.05, 1) the half widths are 0.025 and 0.07, and the head runs from z =
  // 0.2 to the tip at 0.5.
  const float headHalf = half * 2.8f;
  const float back = -size.y * 0.5f;
  const float tip = size.y * 0.5f;
  const float neck = tip - size.y * 0.3f;
  MeshBuilder b;
  const glm::vec3 n{0, 1, 0};
  // u is scaled to the shaft width, so it leaves 0 to 1 on the head: x = 0.07 gives 1.9 by
  // default. v runs from 0 at the back to 1 at the tip. Both sizes must be non-zero.
  auto at = [&](float x, float z) { return b.vertex({x, 0, z}, n, {x / size.x + 0.5f, (z - back) / size.y}); };
  b.quad(at(-half, back), at(-half, neck), at(half, neck), at(half, back));
  b.triangle(at(-headHalf, neck), at(0.0f, tip), at(headHalf, neck));
  return std::move(b.mesh);
}

MeshData ring(float inner, float width, int segments) {
  MeshBuilder b;
  // The clamps keep the outer radius above the inner one: inner -1, width 0 and 3 segments become
  // radii 0 and 0.0005 with 8 segments.
  mesh_build::annulus(b, std::max(inner, 0.0f), std::max(inner, 0.0f) + std::max(width, 0.0005f), 0.0f,
                  std::max(segments, 8), true);
  return std::move(b.mesh);
}

}  // namespace meshes
}  // namespace engine

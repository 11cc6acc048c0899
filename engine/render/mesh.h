// Meshes built in code: the CPU-side vertex and index arrays of the engine's basic shapes.
// Rendering uploads them (GraphicsDevice::createMesh); the physics layer builds its
// triangle-mesh colliders from the same arrays, so this header carries no GL or SDL types.
// An application builds shapes of its own with the tools of mesh_build.h.
//
// Conventions shared by every builder:
// - +Y is up; a shape is centred on the origin unless its builder says otherwise.
// - Triangles wind counter-clockwise about their outward normal: for a triangle (a, b, c),
//   cross(b - a, c - a) points out of the solid. Every builder makes a closed surface (each
//   edge shared by exactly two triangles that run it in opposite directions), so a collider
//   built from it has a well-defined inside.
// - Normals are unit length; hard edges have split vertices, smooth surfaces shared ones.
// - uv: (0, 0) to (1, 1) over a face, or in world units / `uvScale` where a builder says so
//   (a ground plate), so that a repeating texture keeps its size on any plate.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  glm::vec2 uv{0.0f};
};

struct Bounds {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 size() const { return max - min; }
  glm::vec3 centre() const { return (min + max) * 0.5f; }
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle

  std::size_t triangleCount() const { return indices.size() / 3; }
  Bounds bounds() const;  // of the vertices; all zero for an empty mesh

  // Appends `other` (indices shifted), e.g. to make one mesh of two parts.
  void append(const MeshData& other);
  // Moves every vertex by `offset`.
  void translate(glm::vec3 offset);
};

namespace meshes {

// An axis-aligned box of the given size.
MeshData box(glm::vec3 size = glm::vec3(1.0f));

// A UV sphere; `segments` around the equator (>= 3), `rings` from pole to pole (>= 2).
MeshData sphere(float radius = 0.5f, int segments = 32, int rings = 16);

// An upright cylinder (axis Y) from y = -height/2 to +height/2, with both caps.
MeshData cylinder(float radius = 0.5f, float height = 1.0f, int segments = 32);

// An upright cone (axis Y) with its base disc at y = -height/2 and its apex at +height/2;
// the side is faceted, one flat face per segment.
MeshData cone(float radius = 0.5f, float height = 1.0f, int segments = 8);

// A triangular prism standing on the ground plane: its footprint is the triangle with base
// from (-x/2, -z/2) to (+x/2, -z/2) and apex (0, +z/2) (pointing +Z), from y = -y/2 to +y/2.
MeshData wedge(glm::vec3 size = glm::vec3(1.0f));

// A ramp inside the box `size`: the bottom is flat, the slope rises along +Z from the bottom
// edge at z = -z/2 to the top edge at z = +z/2, where a vertical back face closes it.
MeshData ramp(glm::vec3 size = glm::vec3(1.0f));

// A flat square in the XZ plane facing +Y (one-sided, not closed): decals and flat surfaces.
MeshData quad(glm::vec2 size = glm::vec2(1.0f));

// A flat arrow in the XZ plane facing +Y, pointing +Z: a shaft `size.x` wide and a head
// 2.8 times as wide over the last 30 % of its length `size.y`, centred on the origin.
MeshData arrow(glm::vec2 size = glm::vec2(0.05f, 1.0f));

// A flat ring in the XZ plane facing +Y, from `inner` to `inner + width`.
MeshData ring(float inner = 0.2f, float width = 0.03f, int segments = 48);

}  // namespace meshes
}  // namespace engine

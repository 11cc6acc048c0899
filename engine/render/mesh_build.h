// Tools for building meshes in code: a vertex and index writer and ring primitives. The
// engine's builders (mesh.h) use them, and so does an application that builds meshes of its own.
#pragma once

#include <cstdint>

#include "engine/render/mesh.h"

namespace engine::mesh_build {

struct MeshBuilder {
  MeshData mesh;
  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv);
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
  // Planar faces with their own vertices and the face normal (corners counter-clockwise
  // about the outward normal).
  void flatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);
  void flatTriangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
};

float angleOf(int i, int segments);
// Point i of `segments` on a circle of radius r at height y, counter-clockwise seen from +Y.
glm::vec3 ringPoint(float r, int i, int segments, float y);
// A cylindrical wall between y0 and y1, facing away from the axis or toward it.
void ringWall(MeshBuilder& b, float r, float y0, float y1, int segments, bool outward);
// A filled circle at height y facing up or down.
void disc(MeshBuilder& b, float r, float y, int segments, bool up);
// A flat ring between two radii at height y facing up or down.
void annulus(MeshBuilder& b, float inner, float outer, float y, int segments, bool up);

}  // namespace engine::mesh_build
